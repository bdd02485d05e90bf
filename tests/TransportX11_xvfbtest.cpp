// End to end: a real X server's keys, the real RtMidi JACK back end and a JACK MIDI sink of
// our own. F6 records against the metronome, keys play into the take, F7 stops and F5 plays
// the take back to the sink.
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "res/DialogTemplates.h"
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/MessageRecorder.h"
#include "support/TakePrompt.h"
#include "support/TempDir.h"
#include "support/XWindowTools.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using ::testing::IsEmpty;

namespace {

class TransportX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        // What choosing the device sent (the voice), out of the way: a mark sent after it, and
        // all up to it.
        QApplication::processEvents();
        ASSERT_EQ(m_dlg->Session().Port().NoteOn(0, 0, 16), 0);
        ASSERT_TRUE(m_sink.SkipThrough("9f 00 00")) << "the mark sent after the device's voice";
        m_received.clear();
    }
    void TearDown() override
    {
        if (m_dlg) m_dlg->OnCancel();
        m_dlg.reset();
        m_backend.reset();
        m_sink.Stop();
        m_server.Stop();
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
            // The take is not saved: the close asks, and is told to go on.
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

    CTempDir m_dir;
    CMessageRecorder m_messages;
    CJackServer m_server;
    CJackSink m_sink;
    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CMainDlg> m_dlg;
    std::vector<std::string> m_received;
    std::unique_ptr<CTakePromptAnswer> m_discard;
};

} // namespace

TEST_F(TransportX11Test, RecordWithF6PlayKeysStopWithF7ThenPlayWithF5)
{
    // F6; a beat into bar 1 (the count-in ends at 0.5 s, bar 1 begins at 0.75 s) Z, then X;
    // F7.
    XdoTool({"key", "72", "sleep", "1.0", "key", "52", "sleep", "0.2", "key", "53", "sleep", "0.2",
             "key", "73"});
    RunFor(100);
    const std::vector<std::string> recording = m_received;
    m_received.clear();
    ASSERT_GE(recording.size(), 3u);
    EXPECT_EQ(recording[0], "b9 79 00");
    EXPECT_EQ(recording[1], "c9 00");
    EXPECT_EQ(recording[2], "b9 07 64");
    std::vector<std::string> clicks;
    for (const std::string& line : recording)
        if (line.rfind("99 ", 0) == 0) clicks.push_back(line);
    ASSERT_GE(clicks.size(), 3u);
    EXPECT_EQ(clicks[0], "99 1f 3c") << "the count-in's clicks are ordinary";
    EXPECT_EQ(clicks[1], "99 1f 3c");
    EXPECT_EQ(clicks[2], "99 1f 64") << "the downbeat of bar 1 is accented";
    EXPECT_EQ(std::count(recording.begin(), recording.end(), "89 1f 00"),
              static_cast<long>(clicks.size()) + 1)
        << "each click ends the one before, and the stop ends the last";
    const auto lastClickMessage =
        std::find_if(recording.rbegin(), recording.rend(), [](const std::string& line) {
            return line.size() > 5 && line[1] == '9' && line.compare(2, 3, " 1f") == 0;
        });
    ASSERT_NE(lastClickMessage, recording.rend());
    EXPECT_EQ(*lastClickMessage, "89 1f 00") << "no click is left sounding after the stop";
    std::vector<std::string> notes;
    for (const std::string& line : recording)
        if (line.rfind("90 ", 0) == 0) notes.push_back(line);
    EXPECT_EQ(notes, (std::vector<std::string>{"90 30 64", "90 30 00", "90 32 64", "90 32 00"}));
    EXPECT_THAT(m_messages.Texts(), IsEmpty());

    // F5 plays the take back: the voice, then the notes, then All Sound Off on every channel.
    XdoTool({"key", "71"});
    RunFor(1200);
    std::vector<std::string> expected = {"c0 00",    "b0 00 00", "b0 20 00", "b0 07 64",
                                         "b0 0a 40", "b0 5b 28", "b0 5d 00", "e0 00 40",
                                         "90 30 64", "90 30 00", "90 32 64", "90 32 00"};
    for (int channel0 = 0; channel0 < 16; ++channel0) {
        char line[16];
        std::snprintf(line, sizeof line, "b%x 78 00", channel0);
        expected.push_back(line);
    }
    EXPECT_EQ(m_received, expected);
    EXPECT_EQ(m_dlg->GetTransportMode(), 0);
}

namespace {

// What a play of a take of the initial events only sends on channel 1, and the clean-up.
std::vector<std::string> VoiceLines()
{
    return {"c0 00",    "b0 00 00", "b0 20 00", "b0 07 64",
            "b0 0a 40", "b0 5b 28", "b0 5d 00", "e0 00 40"};
}
std::vector<std::string> SoundOffLines()
{
    std::vector<std::string> lines;
    for (int channel0 = 0; channel0 < 16; ++channel0) {
        char line[16];
        std::snprintf(line, sizeof line, "b%x 78 00", channel0);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST_F(TransportX11Test, ACommandRightAfterAPlaybackEndsComesAfterThatPlaybacksCleanUp)
{
    // F6, F7 after the downbeat: a take of the initial events only, so each play of it ends at
    // once and its clean-up is due 100 ms later. F5 twice, 30 ms apart; later F5 and F6 30 ms
    // apart, then F7.
    ExecWhileTyping({"key",   "72",    "sleep", "1.0", "key",   "73",    "sleep", "0.3", "key",
                     "71",    "sleep", "0.03",  "key", "71",    "sleep", "0.4",   "key", "71",
                     "sleep", "0.03",  "key",   "72",  "sleep", "0.3",   "key",   "73"});
    const auto first = std::find(m_received.begin(), m_received.end(), "c0 00");
    ASSERT_NE(first, m_received.end()) << "the take was played";
    const std::vector<std::string> played(first, m_received.end());

    std::vector<std::string> expected;
    for (int play = 0; play < 3; ++play) {
        for (const std::string& line : VoiceLines())
            expected.push_back(line);
        for (const std::string& line : SoundOffLines())
            expected.push_back(line);
    }
    for (const char* line : {"b9 79 00", "c9 00", "b9 07 64"})
        expected.push_back(line);
    ASSERT_GE(played.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(played.begin(),
                                       played.begin() + static_cast<long>(expected.size())),
              expected)
        << "each playback's clean-up, before the next command's first message";
    EXPECT_EQ(std::count_if(
                  played.begin(), played.end(),
                  [](const std::string& line) { return line.find(" 78 00") != std::string::npos; }),
              3 * 16)
        << "one clean-up per playback, no more";
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
}
