#include "app/MainApp.h"

#include "app/AppLanguage.h"
#include "app/AppLook.h"
#include "app/DisplayLoss.h"
#include "app/MainDlg.h"
#include "app/SignalNotifier.h"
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
    // A logout, Ctrl+C or a lost display end the program as a close does, without asking:
    // nothing is left sounding and an unsaved take is kept.
    const CSignalNotifier endSignals([&dlg](int signal) {
        dlg.EndUnattended(128 + signal);
        QCoreApplication::exit(dlg.ExitStatus());
    });
    const CDisplayLossWatch displayLoss([&dlg] { dlg.EndUnattended(1); });
    // Start-up may ask for the window to end (no device, or it would not open): then the
    // window closes without being used and the program ends.
    dlg.OnInitDialog();
    if (dlg.EndRequested()) return dlg.ExitStatus();
    dlg.exec();
    return dlg.ExitStatus();
}
