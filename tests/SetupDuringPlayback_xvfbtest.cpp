// The setup command pressed on the running window while a take plays, with a note sounding, at
// tempo 240, into a JACK sink: playback stops before the sheet opens, and the stop's clean-up
// goes out every time, while the sheet's own modal loop runs; nothing of the take follows.
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "res/DialogTemplates.h"
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/MessageRecorder.h"
#include "support/TakePrompt.h"
#include "support/TempDir.h"
#include "support/WindowManager.h"
#include "support/XWindowTools.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class SetupDuringPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sheet hands the activation back to the window as a desktop does.
        ASSERT_TRUE(m_windowManager.Start()) << "openbox did not start";
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start(m_server));
        // Two beats a bar at tempo 240: the count-in takes half a second.
        WriteFile(m_dir.File("Plinkor.ini"), "[Record]\nTemp=240\nBeat=2\n");
        m_backend = std::make_unique<CLinuxMidiBackend>();
        m_dlg = std::make_unique<CMainDlg>(*m_backend);
        ASSERT_TRUE(m_dlg->OnInitDialog());
        auto* devices = m_dlg->Controls().Get<QComboBox>(kIdcDevice);
        const int sink = devices->findText(CJackSink::kPortName);
        ASSERT_GT(sink, 1);
        devices->setCurrentIndex(sink); // as the user chooses it
        ASSERT_TRUE(ShowAndActivate(m_dlg.get()));
        m_dlg->Controls().Get<QLineEdit>(kIdcBankMsb)->setFocus();
        Drain();
        m_received.clear();
    }
    void TearDown() override
    {
        if (m_dlg) m_dlg->OnCancel();
        m_dlg.reset();
        m_backend.reset();
        m_sink.Stop();
        m_server.Stop();
        m_windowManager.Stop();
    }

    void XdoTool(const std::vector<std::string>& commands)
    {
        ASSERT_TRUE(RunXdoTool(commands, [this] { Drain(0); }));
    }
    // Runs the window for a while, collecting what the sink receives.
    void RunFor(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            Drain(0);
        }
    }
    // Runs the window in its own modal loop, as the program runs it, while xdotool types;
    // once xdotool is done and a moment has passed for what follows, the window is closed.
    void ExecWhileTyping(const std::vector<std::string>& commands)
    {
        CChildProcess xdotool;
        ASSERT_TRUE(StartXdoTool(xdotool, commands));
        QElapsedTimer sinceDone;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            Drain(0);
            if (xdotool.Running()) return;
            if (!sinceDone.isValid()) sinceDone.start();
            if (sinceDone.elapsed() < 400) return;
            poll.stop();
            // The take was never saved: the close asks, and the answer lets it go.
            m_discard = std::make_unique<CTakePromptAnswer>("discard");
            m_dlg->close();
        });
        poll.start(5);
        m_dlg->exec();
        Drain(0);
    }
    void Drain(int waitMs = 50)
    {
        std::string line;
        while (m_sink.Next(line, waitMs))
            m_received.push_back(line);
    }

    CWindowManager m_windowManager;
    CTempDir m_dir;
    CMessageRecorder m_messages;
    CJackServer m_server;
    CJackSink m_sink;
    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CMainDlg> m_dlg;
    std::unique_ptr<CTakePromptAnswer> m_discard;
    std::vector<std::string> m_received;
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
