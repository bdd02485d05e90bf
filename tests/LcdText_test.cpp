/*
 * Checks the text and position of each line that LcdLines and LcdPanText produce, without opening
 * a window. The idle cases pass a voice and take no account of the transport, while the recording
 * and playing cases go through a helper that fills a RecordSettings and leaves the voice at its
 * defaults. Expected lines are compared whole, so a changed column, row, blank or line count fails
 * a case.
 */
#include "panels/LcdText.h"
#include "play/VoiceSettings.h"
#include "record/RecordSettings.h"
#include "record/TransportMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The parameters are ints so that cases can be written as plain numbers. Both beat fields are
// narrowed to signed bytes, so only -128 to 127 arrives unchanged.
std::vector<LcdLine> Transport(int mode, int tempo, int bar, int beat, int beatsPerBar)
{
    RecordSettings record;
    record.tempo = tempo;
    record.bar = bar;
    record.beat = static_cast<std::int8_t>(beat);
    record.beatsPerBar = static_cast<std::int8_t>(beatsPerBar);
    return LcdLines(mode, VoiceSettings{}, record);
}

} // namespace

TEST(LcdText, PanShowsSideAndDistanceFromCentre)
{
    // 64 is the centre and the number is the distance from it, right-aligned in two places: 54
    // gives 64 - 54 = 10 on the left, 65 gives " 1" on the right. The centre itself has no side
    // letter.
    const std::pair<int, const char*> cases[] = {
        {1, "Panpot:L63"},  {2, "Panpot:L62"},  {54, "Panpot:L10"}, {63, "Panpot:L 1"},
        {64, "Panpot:  0"}, {65, "Panpot:R 1"}, {74, "Panpot:R10"}, {127, "Panpot:R63"},
    };
    for (auto [pan, text] : cases) EXPECT_EQ(LcdPanText(pan), text) << pan;
}

TEST(LcdText, IdleShowsTheVoice)
{
    // Each entry is column, row and text. The rows lie 14 apart, from 5 to 47, and the values are
    // the defaults of a fresh VoiceSettings.
    const std::vector<LcdLine> startUp = {{7, 5, "Volume:100"},
                                          {7, 19, "Panpot:  0"},
                                          {7, 33, "Reverb: 40"},
                                          {7, 47, "Chorus:  0"}};
    EXPECT_EQ(LcdLines(kTransportIdle, VoiceSettings{}, RecordSettings{}), startUp);

    VoiceSettings voice;
    voice.volume = 5;
    voice.pan = 1;
    voice.reverb = 127;
    voice.chorus = 12;
    const std::vector<LcdLine> moved = {{7, 5, "Volume:  5"},
                                        {7, 19, "Panpot:L63"},
                                        {7, 33, "Reverb:127"},
                                        {7, 47, "Chorus: 12"}};
    // The transport's counters do not matter while idle.
    RecordSettings record;
    record.bar = 7;
    EXPECT_EQ(LcdLines(kTransportIdle, voice, record), moved);
}

TEST(LcdText, RecordingAndPlayingShowTheTransport)
{
    struct Case {
        const char* what;
        std::vector<LcdLine> lines;
        std::vector<LcdLine> expected;
    };
    // In bar 0 the fourth line counts down as beatsPerBar - beat + 1, so beat 1 of 4 gives 4 and
    // beat 4 gives 1, while the beat line stays at 00. Four blanks precede the count whatever its
    // width, so 16 makes the line one character longer. Padding is a minimum too: bar 1000 prints
    // all four digits. Modes other than the three known ones give no lines.
    const Case cases[] = {
        {"record command, before the first click",
         Transport(kTransportRecording, 120, 0, 0, 4),
         {{7, 5, "Temp:120"}, {7, 19, "Bar :000"}, {7, 33, "Beat:00/04"}}},
        {"count-in beat 1", Transport(kTransportRecording, 120, 0, 1, 4),
         {{7, 5, "Temp:120"}, {7, 19, "Bar :000"}, {7, 33, "Beat:00/04"}, {10, 47, "    4"}}},
        {"count-in beat 4", Transport(kTransportRecording, 120, 0, 4, 4),
         {{7, 5, "Temp:120"}, {7, 19, "Bar :000"}, {7, 33, "Beat:00/04"}, {10, 47, "    1"}}},
        {"count-in of a 16-beat bar", Transport(kTransportRecording, 60, 0, 1, 16),
         {{7, 5, "Temp:060"}, {7, 19, "Bar :000"}, {7, 33, "Beat:00/16"}, {10, 47, "    16"}}},
        {"first beat of the take", Transport(kTransportRecording, 120, 1, 1, 4),
         {{7, 5, "Temp:120"}, {7, 19, "Bar :001"}, {7, 33, "Beat:01/04"}, {10, 47, "  START"}}},
        {"slow take, bar 1000", Transport(kTransportRecording, 5, 1000, 3, 3),
         {{7, 5, "Temp:005"}, {7, 19, "Bar :1000"}, {7, 33, "Beat:03/03"}, {10, 47, "  START"}}},
        {"playing", Transport(kTransportPlaying, 96, 12, 3, 4),
         {{7, 5, "Temp:096"}, {7, 19, "Bar :012"}, {7, 33, "Beat:03/04"}, {10, 47, " Playing"}}},
        {"playing before the first beat", Transport(kTransportPlaying, 480, 0, 0, 4),
         {{7, 5, "Temp:480"}, {7, 19, "Bar :000"}, {7, 33, "Beat:00/04"}, {10, 47, " Playing"}}},
        {"unknown mode", Transport(3, 120, 1, 1, 4), {}},
        {"negative mode", Transport(-1, 120, 1, 1, 4), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lines, c.expected) << c.what;
}

TEST(LcdText, ByteFieldsPrintAsSignedNumbers)
{
    VoiceSettings voice;
    voice.volume = -1; // a byte value above 127
    EXPECT_EQ(LcdLines(kTransportIdle, voice, RecordSettings{})[0].text, "Volume: -1");
    // Index 2 is the beat line. -56 is what the byte 200 becomes in a signed field, and it already
    // fills the two places, so no zero is added.
    EXPECT_EQ(Transport(kTransportPlaying, 120, 1, -56, -56)[2].text, "Beat:-56/-56");
}
