// The main window, the about box and the message box cannot be maximised, and none offers it to
// the window manager (openbox): read from the windows' properties as the X server holds them,
// and tried on openbox's own frame.
#include "app/AboutDlg.h"
#include "platform/MessageBox.h"
#include "platform/QtMessageBox.h"
#include "support/MainDlgFixture.h"
#include "support/ModalRun.h"
#include "support/RunUntil.h"
#include "support/WindowManager.h"
#include "support/XWindowTools.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>
#include <sstream>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The _MOTIF_WM_HINTS bits (flags, functions, decorations) that speak of maximising.
constexpr unsigned long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr unsigned long kMwmFunctionAll = 1, kMwmFunctionMaximise = 16;
constexpr unsigned long kMwmDecorationAll = 1, kMwmDecorationMaximise = 64;

struct MotifHints {
    unsigned long flags = 0, functions = 0, decorations = 0;
};

// xprop prints the hints as "0x3, 0x2e, 0x3e, 0x0, 0x0".
MotifHints ReadMotifHints(unsigned long window)
{
    std::istringstream in(WindowProperty(window, "_MOTIF_WM_HINTS"));
    MotifHints hints;
    char comma = 0;
    in >> std::hex >> hints.flags >> comma >> hints.functions >> comma >> hints.decorations;
    return hints;
}

class NoMaximiseTest : public MainDlgFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_windowManager.Start()) << "openbox did not start";
        MainDlgFixture::SetUp();
        Start();
    }
    void TearDown() override
    {
        MainDlgFixture::TearDown();
        m_windowManager.Stop();
    }

    // What the window tells the window manager, and what the window manager makes of it.
    static void ExpectNoMaximise(QWidget* window)
    {
        const unsigned long id = window->winId();
        const MotifHints hints = ReadMotifHints(id);
        ASSERT_TRUE(hints.flags & kMwmHintsFunctions) << "the window names its functions";
        EXPECT_FALSE(hints.functions & (kMwmFunctionAll | kMwmFunctionMaximise));
        ASSERT_TRUE(hints.flags & kMwmHintsDecorations) << "the window names its decorations";
        EXPECT_FALSE(hints.decorations & (kMwmDecorationAll | kMwmDecorationMaximise));
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "its size is fixed";
        RunUntil([&] { return !WindowProperty(id, "_NET_WM_ALLOWED_ACTIONS").empty(); }, 2000);
        const std::string allowed = WindowProperty(id, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_THAT(allowed, HasSubstr("_NET_WM_ACTION_CLOSE")) << "the window manager read it";
        EXPECT_THAT(allowed, Not(HasSubstr("MAXIMIZE")));
    }

    // Clicks openbox's maximise slot on the window's frame (its default title layout: icon,
    // label, then the iconify, maximise and close buttons at the right end), and asks for the
    // screen's size as a maximise would; then gives the window manager time.
    static void TryToMaximise(QWidget* window)
    {
        const QRect frame = window->frameGeometry();
        const int titleMiddle = (frame.top() + window->geometry().top()) / 2;
        ASSERT_TRUE(RunXdoTool({"mousemove", std::to_string(frame.right() - 28),
                                std::to_string(titleMiddle), "click", "1", "windowsize",
                                std::to_string(window->winId()), "100%", "100%"}));
        RunUntil([] { return false; }, 400);
    }

    CWindowManager m_windowManager;
};

} // namespace

TEST_F(NoMaximiseTest, TheMainWindowOffersNoMaximiseAndKeepsItsSize)
{
    RunModal(*m_dlg, [&] {
        ASSERT_TRUE(ShowAndActivate(m_dlg.get()));
        ExpectNoMaximise(m_dlg.get());
        const QSize before = m_dlg->size();
        TryToMaximise(m_dlg.get());
        EXPECT_EQ(m_dlg->size(), before);
    });
}

TEST_F(NoMaximiseTest, TheAboutBoxAndTheMessageBoxOfferNoMaximise)
{
    RunModal(*m_dlg, [&] {
        ASSERT_TRUE(ShowAndActivate(m_dlg.get()));
        // The about box, as its menu item opens it, and the message box, as the program shows
        // it: each read once it is up, then closed.
        const auto readWhenShown = [](bool& read, const std::function<bool(QWidget*)>& isIt) {
            auto* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [poll, &read, isIt] {
                QWidget* shown = QApplication::activeModalWidget();
                if (!shown || !isIt(shown) || !shown->isVisible() || !shown->isActiveWindow())
                    return;
                poll->stop();
                poll->deleteLater();
                SCOPED_TRACE(shown->windowTitle().toStdString());
                ExpectNoMaximise(shown);
                read = true;
                QMetaObject::invokeMethod(shown, "reject", Qt::QueuedConnection);
            });
            poll->start(50);
        };

        bool aboutRead = false;
        readWhenShown(aboutRead, [](QWidget* w) { return qobject_cast<CAboutDlg*>(w); });
        CAboutDlg about(m_dlg.get());
        about.exec();
        EXPECT_TRUE(aboutRead) << "the about box was not read";

        InstallQtMessageBox();
        bool boxRead = false;
        readWhenShown(boxRead, [](QWidget* w) { return qobject_cast<QMessageBox*>(w); });
        ShowMessageBox("MIDI音源を使用できません。");
        EXPECT_TRUE(boxRead) << "the message box was not read";
    });
}
