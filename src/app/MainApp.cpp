#include "app/MainApp.h"

#include "app/AppLanguage.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "midi/LibraryReports.h"
#include "midi/LinuxMidiBackend.h"
#include "platform/QtMessageBox.h"

#include <QApplication>
#include <QSocketNotifier>

#include <memory>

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
    // A JACK server that goes away: its client is closed on this thread at once.
    std::unique_ptr<QSocketNotifier> jackGone;
    if (backend.JackWakeFd() >= 0) {
        jackGone = std::make_unique<QSocketNotifier>(backend.JackWakeFd(), QSocketNotifier::Read);
        QObject::connect(jackGone.get(), &QSocketNotifier::activated, [&backend] {
            backend.OnJackServerGone();
        });
    }
    CMainDlg dlg(backend);
    // Start-up may ask for the window to end (no device, or it would not open): then the
    // window closes without being used and the program ends, telling the shell it failed.
    dlg.OnInitDialog();
    if (dlg.EndRequested()) return 1;
    dlg.exec();
    return 0;
}
