// The program's windows in the language the environment asks for, as a user goes through them:
// started as the program starts (its platform set-up and language choice, its translation files
// found beside it), each window in its own modal loop. Run under an X server:
//     Languages_probe OUTDIR
// It prints every text each window shows, one line each, "WINDOW<tab>TEXT" (a line break in a
// text as \n), ends with "END", and saves a picture of each window as OUTDIR/WINDOW.png.
//
// The windows, in order: the start-up message of a device that does not open ("message"), and
// that of no device at all; the main window ("main"); menu 135 ("menu"); the setup sheet on its
// General page ("setup-general") with the colour chooser ("color") and the folder browser
// ("folder"); the Recording page ("setup-recording") with the refusals of a text and of a
// number out of range ("message"); the about box ("about"); the save dialog ("save"), its
// overwrite prompt ("overwrite") and the message of a save that fails ("message").
#include "app/AboutDlg.h"
#include "app/AppLanguage.h"
#include "app/MainApp.h"
#include "app/MainDlg.h"
#include "midi/OpenFailure.h"
#include "midi/RecordingMidiBackend.h"
#include "res/SetupTemplates.h"
#include "settings/PropertySheet.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>

namespace {

QString g_outDir;

void Print(const char* window, QString text)
{
    if (text.isEmpty()) return;
    text.replace(u'\n', QStringLiteral("\\n"));
    std::printf("%s\t%s\n", window, text.toUtf8().constData());
    std::fflush(stdout);
}

// Every text the window shows: its title, and those of its visible widgets.
void PrintTexts(const char* window, QWidget* top)
{
    Print(window, top->windowTitle());
    if (auto* menu = qobject_cast<QMenu*>(top))
        for (QAction* action : menu->actions())
            Print(window, action->text());
    if (auto* box = qobject_cast<QMessageBox*>(top)) {
        Print(window, box->text());
        Print(window, box->informativeText());
        Print(window, box->detailedText());
    }
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top)) continue;
        Print(window, w->toolTip());
        if (qobject_cast<QMessageBox*>(top) && qobject_cast<QLabel*>(w)) {
            // The box's own text, printed above; a label of it may hold it as rich text.
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            Print(window, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            Print(window, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            Print(window, group->title());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                Print(window, combo->itemText(i));
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                Print(window, tabs->tabText(i));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            if (header->model())
                for (int i = 0; i < header->count(); ++i)
                    Print(window, header->model()->headerData(i, header->orientation()).toString());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            Print(window, edit->text());
            Print(window, edit->placeholderText());
        }
    }
}

void Picture(const char* window, QWidget* top)
{
    top->grab().save(g_outDir + QLatin1Char('/') + QLatin1String(window) + QStringLiteral(".png"));
}

// The window a user deals with now: an open pop-up menu, else the modal window on top.
QWidget* Top()
{
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
}

// The script: each step waits until the window on top is of its kind, then acts on it. An
// action may open a window in a modal loop of its own; the script goes on inside it.
struct Step {
    const char* name;
    std::function<bool(QWidget*)> ready;
    std::function<void(QWidget*)> act;
};
std::deque<Step> g_steps;

void Poll()
{
    if (g_steps.empty()) return;
    QWidget* top = Top();
    if (!top || !g_steps.front().ready(top) || !top->isVisible()) {
        QTimer::singleShot(20, &Poll);
        return;
    }
    Step step = g_steps.front();
    g_steps.pop_front();
    QTimer::singleShot(50, &Poll);
    step.act(top);
}

template <class T> std::function<bool(QWidget*)> Is()
{
    return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
}

void Then(const char* name, std::function<bool(QWidget*)> ready, std::function<void(QWidget*)> act)
{
    g_steps.push_back({name, std::move(ready), std::move(act)});
}

// A message box: its texts and picture, then OK.
void ThenMessage()
{
    Then("message", Is<QMessageBox>(), [](QWidget* w) {
        PrintTexts("message", w);
        Picture("message", w);
        static_cast<QMessageBox*>(w)->accept();
    });
}

void RightClick(QWidget* window)
{
    // The first spot of the window's own client area that no control covers: only a press
    // there opens the menu.
    QPoint at;
    for (int y = 2; y < window->height() && at.isNull(); y += 2)
        for (int x = 2; x < window->width(); x += 2)
            if (window->childAt(x, y) == nullptr) {
                at = QPoint(x, y);
                break;
            }
    QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(window, &press);
}

void ChooseMenuItem(QWidget* menuWidget, const QString& name)
{
    auto* menu = static_cast<QMenu*>(menuWidget);
    QAction* action = menu->findChild<QAction*>(name);
    if (!action)
        for (QAction* a : menu->actions())
            if (a->objectName() == name) action = a;
    menu->setActiveAction(action);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &enter);
}

CPropertySheet* Sheet(QWidget* w)
{
    return qobject_cast<CPropertySheet*>(w);
}

template <class T> T* PageControl(QWidget* sheet, int page, int id)
{
    return Sheet(sheet)->GetPage(page)->Controls().Get<T>(id);
}

void SetText(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    edit->insert(text);
}

QPushButton* DialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* button = box->button(which)) return button;
    return nullptr;
}

// A start-up that ends with a message: the device does not open, or there is none.
void StartUpWithMessage(CRecordingMidiBackend& backend)
{
    ThenMessage();
    QTimer::singleShot(0, &Poll);
    CMainDlg dlg(backend);
    dlg.OnInitDialog();
}

void ScriptTheMainWindow(CMainDlg& dlg)
{
    Then(
        "main", [&dlg](QWidget* w) { return w == &dlg; },
        [](QWidget* w) {
            PrintTexts("main", w);
            Picture("main", w);
            RightClick(w);
        });
    Then("menu", Is<QMenu>(), [](QWidget* w) {
        PrintTexts("menu", w);
        Picture("menu", w);
        ChooseMenuItem(w, QStringLiteral("cmd32772"));
    });
    Then("setup-general", Is<CPropertySheet>(), [](QWidget* w) {
        PrintTexts("setup-general", w);
        Picture("setup-general", w);
        PageControl<QPushButton>(w, 0, kIdcChooseColor)->click();
    });
    Then("color", Is<QColorDialog>(), [](QWidget* w) {
        PrintTexts("color", w);
        Picture("color", w);
        static_cast<QDialog*>(w)->reject();
    });
    Then("browse", Is<CPropertySheet>(),
         [](QWidget* w) { PageControl<QPushButton>(w, 0, kIdcBrowseFolder)->click(); });
    Then("folder", Is<QFileDialog>(), [](QWidget* w) {
        PrintTexts("folder", w);
        Picture("folder", w);
        static_cast<QDialog*>(w)->reject();
    });
    Then("setup-recording", Is<CPropertySheet>(), [](QWidget* w) {
        Sheet(w)->TabControl()->setCurrentIndex(1);
        QApplication::processEvents();
        PrintTexts("setup-recording", w);
        Picture("setup-recording", w);
        SetText(PageControl<QLineEdit>(w, 1, kIdcTempo), QStringLiteral("abc"));
        Sheet(w)->OkButton()->click();
    });
    ThenMessage();
    Then("out of range", Is<CPropertySheet>(), [](QWidget* w) {
        SetText(PageControl<QLineEdit>(w, 1, kIdcTempo), QStringLiteral("999"));
        Sheet(w)->OkButton()->click();
    });
    ThenMessage();
    Then("cancel", Is<CPropertySheet>(), [](QWidget* w) { Sheet(w)->CancelButton()->click(); });
    Then(
        "main again", [&dlg](QWidget* w) { return w == &dlg; }, [](QWidget* w) { RightClick(w); });
    Then("about item", Is<QMenu>(), [](QWidget* w) { ChooseMenuItem(w, QStringLiteral("cmd16")); });
    Then("about", Is<CAboutDlg>(), [](QWidget* w) {
        PrintTexts("about", w);
        Picture("about", w);
        static_cast<CAboutDlg*>(w)->Controls().Get<QPushButton>(1)->click();
    });
    Then(
        "save command", [&dlg](QWidget* w) { return w == &dlg; },
        [&dlg](QWidget*) { dlg.OnSave(); });
    Then("save", Is<QFileDialog>(), [](QWidget* w) {
        PrintTexts("save", w);
        Picture("save", w);
        // A folder where no file can be made: the save fails and says so.
        SetText(w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                QStringLiteral("/proc/plinkor-take.mid"));
        DialogButton(w, QDialogButtonBox::Save)->click();
    });
    ThenMessage();
    Then(
        "save again", [&dlg](QWidget* w) { return w == &dlg; }, [&dlg](QWidget*) { dlg.OnSave(); });
    Then("save over a take", Is<QFileDialog>(), [](QWidget* w) {
        // The name of a file that is there: the dialog asks before it is replaced.
        SetText(w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                QStringLiteral("take.mid"));
        DialogButton(w, QDialogButtonBox::Save)->click();
    });
    Then("overwrite", Is<QMessageBox>(), [](QWidget* w) {
        PrintTexts("overwrite", w);
        Picture("overwrite", w);
        static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
    });
    Then("save cancelled", Is<QFileDialog>(),
         [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    Then(
        "close", [&dlg](QWidget* w) { return w == &dlg; }, [&dlg](QWidget*) { dlg.OnCancel(); });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: Languages_probe OUTDIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    CAppTranslations translations;
    CMainApp::SetUpPlatform(translations);
    g_outDir = QString::fromLocal8Bit(argv[1]);

    // Nothing may wait for ever.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::printf("TIMEOUT\t%s\n", g_steps.empty() ? "" : g_steps.front().name);
        std::fflush(stdout);
        std::_Exit(3);
    });
    watchdog.start(60000);

    // A settings file whose save folder is this fresh directory: the save dialog and the folder
    // browser start here, where a take is already saved.
    CTempDir dir;
    WriteFile(dir.File("Plinkor.ini"), "[General]\nPath=" + dir.Path().string() + "\n");
    WriteFile(dir.File("take.mid"), "MThd");

    CRecordingMidiBackend busy{{"Synth A"}};
    busy.m_failingIds = {-1};
    busy.m_failingResult = kOpenFailedNoAudioOutput; // a cause to show behind the message
    StartUpWithMessage(busy);
    CRecordingMidiBackend none{std::vector<std::string>{}};
    StartUpWithMessage(none);

    CRecordingMidiBackend backend{{"Synth A", "Port B"}};
    CMainDlg dlg(backend);
    if (!dlg.OnInitDialog() || dlg.EndRequested()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    ScriptTheMainWindow(dlg);
    QTimer::singleShot(0, &Poll);
    dlg.exec();
    if (!g_steps.empty()) {
        std::printf("UNDONE\t%s\n", g_steps.front().name);
        return 1;
    }
    std::printf("END\n");
    return 0;
}
