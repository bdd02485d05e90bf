// End to end: a real X server's keys, the real RtMidi JACK back end and a JACK MIDI sink of
// our own. F6 records against the metronome, keys play into the take, F7 stops and F5 plays
// the take back to the sink.
#include "support/JackMainDlgFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using ::testing::IsEmpty;

namespace {

using TransportX11Test = JackMainDlgFixture;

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
