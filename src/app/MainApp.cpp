#include "app/MainApp.h"

#include "app/AppLanguage.h"
#include "app/AppLook.h"
#include "app/DisplayLoss.h"
#include "app/InputLink.h"
#include "app/MainDlg.h"
#include "app/SignalNotifier.h"
#include "midi/LibraryReports.h"
#include "midi/LinuxMidiBackend.h"
#include "platform/QtMessageBox.h"

#include "record/RecordSettings.h"
#include "settings/SettingsFile.h"

#include <QApplication>
#include <QSocketNotifier>

#include <memory>

namespace {

// Whether the settings name device-list position 0 (the mapper; also what a position below it
// gives way to) or 1 (the synth, listed first when it is there).
bool StoredDeviceIsTheSynth()
{
    std::uint32_t lcdColor = 0;
    int device = 0;
    std::string savePath;
    RecordSettings record;
    LoadSettings(IniPathIn(CurrentDirectory()), lcdColor, device, savePath, record);
    return device <= 1;
}

} // namespace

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
    // The JACK client opens while Qt starts and the window is built, and so does the synth's
    // SoundFont load when the settings name the synth (the mapper or the synth itself); the
    // device list waits for them, and the device opens before the window shows.
    SilenceLibraryReports();
    CLinuxMidiBackend backend;
    backend.OpenJackAhead(StoredDeviceIsTheSynth());

    QApplication app(argc, argv);
    CAppTranslations translations;
    SetUpPlatform(translations);

    // A JACK server that goes away: its client is closed on this thread at once.
    std::unique_ptr<QSocketNotifier> jackGone;
    if (backend.JackWakeFd() >= 0) {
        jackGone = std::make_unique<QSocketNotifier>(backend.JackWakeFd(), QSocketNotifier::Read);
        QObject::connect(jackGone.get(), &QSocketNotifier::activated, [&backend] {
            backend.OnJackServerGone();
        });
    }
    CMainDlg dlg(backend);
    // A logout, Ctrl+C or a lost display end the program as a close does, without asking:
    // nothing is left sounding and an unsaved take is kept.
    const CSignalNotifier endSignals([&dlg](int signal) {
        dlg.EndUnattended(128 + signal);
        QCoreApplication::exit(dlg.ExitStatus());
    });
    const CDisplayLossWatch displayLoss([&dlg] { dlg.EndUnattended(1); });
    // Start-up may ask for the window to end (no device, or it would not open): then the
    // window closes without being used and the program ends, telling the shell it failed.
    dlg.OnInitDialog();
    // A start-up that failed tells the shell so; one that a signal ended, by the signal.
    if (dlg.EndRequested()) return dlg.ExitStatus() != 0 ? dlg.ExitStatus() : 1;
    CInputLink input(backend.Input(), dlg);
    input.Start();
    dlg.exec();
    // After a close; after an unattended end the session has closed the input already.
    input.Close();
    return dlg.ExitStatus();
}
