#include "app/MainApp.h"

#include "app/AppLanguage.h"
#include "app/AppLook.h"
#include "app/InputLink.h"
#include "app/MainDlg.h"
#include "midi/LibraryReports.h"
#include "midi/LinuxMidiBackend.h"
#include "platform/QtMessageBox.h"

#include <QApplication>

void CMainApp::SetUpPlatform(CAppTranslations& translations)
{
    QApplication::setApplicationName(QStringLiteral("Plinkor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.plinkor.Plinkor"));
    SetUpApplicationLook();
    SetUpApplicationLanguage(translations);
    InstallQtMessageBox();
    SilenceLibraryReports();
}

int CMainApp::Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    CAppTranslations translations;
    SetUpPlatform(translations);

    CLinuxMidiBackend backend;
    CMainDlg dlg(backend);
    // Start-up may ask for the window to end (no device, or it would not open): then the
    // window closes without being used and the program ends.
    dlg.OnInitDialog();
    if (dlg.EndRequested()) return 0;
    CInputLink input(backend.Input(), dlg);
    input.Start();
    dlg.exec();
    input.Close();
    return 0;
}
