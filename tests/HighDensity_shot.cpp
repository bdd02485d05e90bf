// Pictures of the windows as a high-density screen shows them: run with QT_SCALE_FACTOR set
// (the factor must be known before the application object exists, hence a program of its own).
//     HighDensity_shot OUTDIR
// writes OUTDIR/main-window.png (the started main window with keys held: white keys 0, 2 and
// 4, black keys 15 and 19), OUTDIR/about-box.png and OUTDIR/setup-general.png and
// OUTDIR/setup-recording.png (the setup sheet on each page), all in device pixels.
#include "app/AboutDlg.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "midi/RecordingMidiBackend.h"
#include "settings/PropertySheet.h"
#include "settings/SetupPage1.h"
#include "settings/SetupPage2.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

namespace {

bool Save(QWidget& window, const QString& path)
{
    window.show();
    QApplication::processEvents();
    if (window.grab().toImage().save(path, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: HighDensity_shot OUTDIR\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    SetUpApplicationLook();
    const QString outDir = QString::fromLocal8Bit(argv[1]);

    // A fresh directory, so no settings file; message boxes are recorded, not shown.
    CTempDir dir;
    CMessageRecorder messages;
    CRecordingMidiBackend backend{{"Synth A", "Port B"}};
    CMainDlg dlg(backend);
    if (!dlg.OnInitDialog()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    for (int slot : {0, 2, 4, 15, 19})
        dlg.Session().HeldKeys().keys[slot] = 1;
    if (!Save(dlg, outDir + QStringLiteral("/main-window.png"))) return 1;

    CAboutDlg about(&dlg);
    if (!Save(about, outDir + QStringLiteral("/about-box.png"))) return 1;

    // The setup sheet, on each of its pages.
    CPropertySheet sheet("設定", &dlg, 0);
    CSetupPage1 general(dlg.LcdWnd(), dlg.Session().SavePath());
    CSetupPage2 recording(dlg.Session().RecordSetup());
    sheet.AddPage(&general);
    sheet.AddPage(&recording);
    if (!Save(sheet, outDir + QStringLiteral("/setup-general.png"))) return 1;
    sheet.SetActivePage(1);
    if (!Save(sheet, outDir + QStringLiteral("/setup-recording.png"))) return 1;
    return messages.Texts().empty() ? 0 : 1;
}
