// The setup command pressed on the running window while a take plays, with a note sounding, at
// tempo 240, into a JACK sink: playback stops before the sheet opens, and the stop's clean-up
// goes out every time, while the sheet's own modal loop runs; nothing of the take follows.
#include "res/DialogTemplates.h"
#include "support/JackMainDlgFixture.h"
#include "support/XWindowTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The sheet hands the activation back to the window as a desktop does.
class SetupDuringPlaybackTest : public JackMainDlgFixture {
protected:
    SetupDuringPlaybackTest() : JackMainDlgFixture(Desktop::kManaged) {}
};

} // namespace

TEST_F(SetupDuringPlaybackTest, TheSetupCommandStopsPlaybackAndItsCleanUpGoesOutEveryTime)
{
    // A take with one long note: F6, Z held for 1.5 s from a beat into bar 1, F7.
    XdoTool({"key", "72", "sleep", "1.0", "keydown", "52", "sleep", "1.5", "keyup", "52", "sleep",
             "0.1", "key", "73"});
    RunFor(200);
    ASSERT_NE(std::find(m_received.begin(), m_received.end(), "90 30 64"), m_received.end());
    m_received.clear();

    // F5, and while the note sounds the setup button; the sheet is closed after a moment, as a
    // player closes it; then the next try.
    constexpr int kTries = 5;
    QWidget* setup = m_dlg->findChild<QWidget*>(QStringLiteral("cmd%1").arg(kIdSetup));
    ASSERT_NE(setup, nullptr);
    std::vector<std::string> commands;
    for (int i = 0; i < kTries; ++i) {
        commands.insert(commands.end(), {"key", "71", "sleep", "1.0"});
        const auto click = ClickCommands(setup, setup->rect().center());
        commands.insert(commands.end(), click.begin(), click.end());
        commands.insert(commands.end(), {"sleep", "1.2"});
    }
    int sheets = 0;
    std::vector<int> modesWithSheet, modesAfterSheet;
    QElapsedTimer sheetShown;
    bool sheetWasUp = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The question the close asks at the end is not a sheet.
        const bool sheetUp = modal && modal != m_dlg.get() && modal->isVisible() &&
                             modal->objectName() != QStringLiteral("unsavedTakePrompt");
        if (sheetUp && !sheetWasUp) {
            ++sheets;
            sheetShown.start();
        }
        if (sheetUp) {
            modesWithSheet.push_back(m_dlg->GetTransportMode());
            if (sheetShown.elapsed() > 400) QMetaObject::invokeMethod(modal, "reject");
        } else if (sheetWasUp) {
            modesAfterSheet.push_back(m_dlg->GetTransportMode());
        }
        sheetWasUp = sheetUp;
    });
    watch.start(10);
    ExecWhileTyping(commands);
    watch.stop();

    EXPECT_EQ(sheets, kTries);
    EXPECT_THAT(modesWithSheet, ::testing::Each(0)) << "playback stopped before the sheet";
    EXPECT_THAT(modesAfterSheet, ::testing::Each(0)) << "and stays stopped after it";
    // Each play: its note-on, then its note's end or All Sound Off, and All Sound Off on every
    // channel once per try; nothing of the take after the last clean-up.
    int notes = 0, soundOffs = 0;
    bool sounding = false;
    for (const std::string& line : m_received) {
        if (line == "90 30 64") {
            EXPECT_FALSE(sounding) << "a note-on before the last one ended";
            sounding = true;
            ++notes;
        } else if (line == "90 30 00" || line == "b0 78 00") {
            sounding = false;
        }
        if (line == "b0 78 00") ++soundOffs;
    }
    EXPECT_EQ(notes, kTries) << "the note sounded in every try";
    EXPECT_EQ(soundOffs, kTries) << "a clean-up in every try";
    EXPECT_FALSE(sounding);
    // (The window's close then resets the device.)
    const auto lastCleanUp = std::find(m_received.rbegin(), m_received.rend(), "bf 78 00");
    ASSERT_NE(lastCleanUp, m_received.rend());
    EXPECT_EQ(std::count(m_received.rbegin(), lastCleanUp, "90 30 64"), 0)
        << "the take went on after the clean-up";
}
