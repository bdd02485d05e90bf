// The main window run as the program runs it, in its own modal loop, on a real X server with a
// window manager: keys through the X server by keycode, the mouse on the real controls.
#include "panels/KeyWnd.h"
#include "platform/ButtonBar.h"
#include "platform/UpDown.h"
#include "record/TransportMode.h"
#include "res/DialogTemplates.h"
#include "support/ChildProcess.h"
#include "support/ManagedMainDlgFixture.h"
#include "support/RunUntil.h"
#include "support/WindowManager.h"
#include "support/XWindowTools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using Commands = std::vector<std::string>;

Commands Join(std::initializer_list<Commands> parts)
{
    Commands all;
    for (const Commands& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Commands MoveToCentre(const QWidget* widget)
{
    return MoveToCommands(widget, widget->rect().center());
}

std::uint32_t Note(int note, int velocity)
{
    return static_cast<std::uint32_t>(0x90 + 256 * note + 65536 * velocity);
}

constexpr std::uint32_t kAllSoundOff = 0x000078B0u;
constexpr const char* kAbove = "_NET_WM_STATE_ABOVE";

// Notes when the X server's release of a key reaches the application, before any window has
// seen it (installed after the window's own filter, it runs first).
class CReleaseSpy : public QObject {
public:
    explicit CReleaseSpy(quint32 keycode) : m_keycode(keycode) { qApp->installEventFilter(this); }
    ~CReleaseSpy() override { qApp->removeEventFilter(this); }
    bool Seen() const { return m_seen; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->nativeScanCode() == m_keycode && !key->isAutoRepeat()) m_seen = true;
        }
        return false;
    }

private:
    quint32 m_keycode;
    bool m_seen = false;
};

class RunningMainWindowTest : public ManagedMainDlgFixture {
protected:
    // Runs the started window as the program does, in its modal loop, and plays the script
    // inside it once the window has the keyboard. The window must still be running after the
    // script; then it is closed as the close box closes it.
    void RunModal(const std::function<void()>& script)
    {
        bool runningAfterScript = false;
        QTimer::singleShot(0, m_dlg.get(), [&] {
            if (Activate()) {
                m_backend.Clear();
                script();
            } else {
                ADD_FAILURE() << "the window never got the keyboard";
            }
            runningAfterScript = !m_ended && m_dlg->isVisible();
            if (!m_ended) m_dlg->OnCancel();
        });
        m_dlg->exec();
        EXPECT_TRUE(runningAfterScript) << "the window's modal run ended";
    }

    void XdoTool(const Commands& commands, const std::function<void()>& meanwhile = {})
    {
        ASSERT_TRUE(RunXdoTool(commands, meanwhile));
    }
    bool PortReset() const
    {
        for (const auto& call : m_backend.m_calls)
            if (call.kind == CRecordingMidiBackend::Call::Reset ||
                call.kind == CRecordingMidiBackend::Call::Close)
                return true;
        return false;
    }
    // Handles events until the window's state holds, or has not within two seconds.
    std::string WaitForWindowState(bool above)
    {
        QElapsedTimer timer;
        timer.start();
        std::string state;
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            state = WindowProperty(m_dlg->winId(), "_NET_WM_STATE");
        } while ((state.find(kAbove) != std::string::npos) != above && timer.elapsed() < 2000);
        return state;
    }
    template <typename T> T* Control(int id) const { return m_dlg->Controls().Get<T>(id); }

};

} // namespace

TEST_F(RunningMainWindowTest, ThePinKeepsTheWindowAboveOthersAndTheNextClickReleasesIt)
{
    RunModal([&] {
        QToolButton* pin = m_dlg->PinBar()->ButtonOf(kIdStayOnTop);
        const QRect frame = m_dlg->frameGeometry();
        EXPECT_THAT(WindowProperty(m_dlg->winId(), "_NET_WM_STATE"), Not(HasSubstr(kAbove)));
        for (const bool above : {true, false}) {
            XdoTool(ClickCommands(pin, pin->rect().center()));
            EXPECT_EQ(pin->isChecked(), above);
            const std::string state = WaitForWindowState(above);
            if (above)
                EXPECT_THAT(state, HasSubstr(kAbove));
            else
                EXPECT_THAT(state, Not(HasSubstr(kAbove)));
            ASSERT_FALSE(m_ended) << "the pin ended the window";
            EXPECT_TRUE(m_dlg->isVisible());
            EXPECT_TRUE(m_dlg->isActiveWindow());
            EXPECT_EQ(m_dlg->frameGeometry(), frame) << "the window keeps its place and size";
            // It still plays, on the port it had open.
            XdoTool({"key", "52"});
            EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), Note(48, 0)));
            EXPECT_FALSE(PortReset());
        }
    });
}

TEST_F(RunningMainWindowTest, EnterAndEscapeDoNothingWhileATakePlays)
{
    // A take whose second note lies far ahead: the clock the test holds still keeps it playing.
    m_dlg->Session().Take().Begin(m_dlg->RecordSetup(), 0);
    m_dlg->Session().Take().Append(0, Note(60, 100));
    m_dlg->Session().Take().Append(480, Note(60, 0));
    m_dlg->Session().Take().End();
    RunModal([&] {
        m_dlg->OnPlay();
        ASSERT_EQ(m_dlg->GetTransportMode(), kTransportPlaying);
        // With the focus on the pitch-reset button, Enter would press it.
        Control<QAbstractButton>(kIdcPitchReset)->setFocus();
        QApplication::processEvents();
        m_backend.Clear();
        // Esc (keycode 9: xdotool takes a one-digit number for a key name), Enter, keypad Enter.
        XdoTool({"key", "Escape", "key", "36", "key", "104"});
        ASSERT_FALSE(m_ended) << "a key ended the window";
        EXPECT_TRUE(m_dlg->isVisible());
        EXPECT_EQ(m_dlg->GetTransportMode(), kTransportPlaying) << "the take plays on";
        EXPECT_EQ(m_dlg->Take().Count(), 2u);
        for (std::uint32_t message : TakeMessages())
            EXPECT_NE(message & 0xF0u, 0xE0u) << "Enter pressed the pitch-reset button";
        EXPECT_FALSE(PortReset());
        m_dlg->OnStop();
    });
}

TEST_F(RunningMainWindowTest, KeysGoToTheHookWhileAListIsDroppedDown)
{
    RunModal([&] {
        for (int id : {kIdcProgram, kIdcChannel}) {
            auto* list = Control<QComboBox>(id);
            // Z goes down, the list is dropped down with the mouse, Z comes up while it is open;
            // then main-row 4 twice, which the list's search would take as "4".
            XdoTool(Join({{"keydown", "52"},
                          ClickCommands(list, list->rect().center()),
                          {"sleep", "0.3", "keyup", "52", "key", "13", "key", "13"}}));
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << id;
            EXPECT_EQ(popup->parentWidget(), list) << "the list's own drop-down is open";
            EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), Note(48, 0), Note(58, 100),
                                                    Note(58, 0), Note(58, 100), Note(58, 0)))
                << id;
            EXPECT_EQ(list->currentIndex(), 0) << "no key picked an item";
            EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0) << "Z's marker is gone";
            list->hidePopup();
            QApplication::processEvents();
        }
    });
}

TEST_F(RunningMainWindowTest, WhileTheMenuIsOpenItTakesTheKeysButAHeldKeysReleaseEndsItsNote)
{
    RunModal([&] {
        const QPoint empty(236, 4);
        ASSERT_EQ(m_dlg->childAt(empty), nullptr);
        // The menu runs a loop of its own: what it sees is noted from a timer.
        bool menuOpened = false;
        QElapsedTimer open;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu && !menuOpened) open.start();
            if (menu) menuOpened = true;
            // A menu that Esc has not closed in time is closed here, so the test goes on.
            if (menu && open.elapsed() > 3000) {
                ADD_FAILURE() << "the menu stayed open";
                menu->close();
            }
        });
        watcher.start(10);
        // Z held, the menu opened with the right button; X pressed, Z released, Esc closes it.
        XdoTool(
            Join({{"keydown", "52"},
                  ClickCommands(m_dlg.get(), empty, 3),
                  {"sleep", "0.3", "key", "53", "keyup", "52", "sleep", "0.2", "key", "Escape"}}));
        EXPECT_TRUE(menuOpened);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Esc closed the menu";
        EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), Note(48, 0)))
            << "X plays nothing while the menu is open; Z's release ends its note";
        EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0);
    });
}

TEST_F(RunningMainWindowTest, AHeldKeyRepeatsAsNothingAndItsReleaseGoesOutTheMomentItArrives)
{
    RunModal([&] {
        // Held for longer than the server's auto-repeat delay.
        XdoTool({"keydown", "52", "sleep", "1.2"});
        EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100)));
        // The release must have been sent by the time its event has been handled: nothing may
        // wait for a timer.
        CReleaseSpy spy(52);
        CChildProcess release;
        ASSERT_TRUE(StartXdoTool(release, {"keyup", "52"}));
        QElapsedTimer timer;
        timer.start();
        while (!spy.Seen() && timer.elapsed() < 5000)
            QApplication::processEvents();
        ASSERT_TRUE(spy.Seen());
        EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 0)));
        EXPECT_EQ(m_dlg->HeldKeys().keys[0], 0);
    });
}

TEST_F(RunningMainWindowTest, TheMouseOnThePictureKeepsItsNoteApartFromAHeldKey)
{
    RunModal([&] {
        // Z held (note 48), keypad + (octave +1), a mouse press on the picture's Z (note 60),
        // its release, then Z's release.
        XdoTool(Join({{"keydown", "52", "key", "86"},
                      MoveToCommands(m_dlg->KeyWnd(), QPoint(5, 30)),
                      {"mousedown", "1", "sleep", "0.1", "mouseup", "1", "keyup", "52"}}));
        EXPECT_THAT(TakeMessages(), ElementsAre(Note(48, 100), kAllSoundOff, Note(60, 100),
                                                Note(60, 0), Note(48, 0)));
        for (std::uint8_t key : m_dlg->HeldKeys().keys)
            EXPECT_EQ(key, 0);
    });
}

TEST_F(RunningMainWindowTest, OnlyARightPressOnTheClientAreaOpensTheMenu)
{
    RunModal([&] {
        int menus = 0;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                ++menus;
                menu->close();
            }
        });
        watcher.start(10);
        auto* pan = Control<CUpDown>(kIdcPan);
        const struct {
            const char* name;
            Commands moveTo;
        } controls[] = {
            {"pitch trackbar", MoveToCentre(Control<QSlider>(kIdcPitch))},
            {"volume trackbar", MoveToCentre(Control<QSlider>(kIdcVolume))},
            {"pan up-down's left arrow",
             MoveToCommands(pan, QPoint(pan->width() / 4, pan->height() / 2))},
            {"pitch-reset button", MoveToCentre(Control<QAbstractButton>(kIdcPitchReset))},
            {"radio button +1", MoveToCentre(Control<QAbstractButton>(kIdcOctave0 + 1))},
        };
        for (const auto& control : controls) {
            XdoTool(Join({control.moveTo, {"click", "3", "sleep", "0.2"}}));
            EXPECT_EQ(menus, 0) << control.name;
        }
        XdoTool(Join({ClickCommands(m_dlg.get(), QPoint(236, 4), 3), {"sleep", "0.2"}}));
        EXPECT_EQ(menus, 1) << "a press on the client area opens it";
    });
}
