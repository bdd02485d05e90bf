// The input's play-through filter: what a keyboard (or a misbehaving device) sends, and what
// goes out on the panel's voice.
#include "midi/MidiThrough.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Each message that goes out as hex, "90 3c 64".
struct Collected {
    // One entry for each call of the receiver, so the tests also see where one message ends and
    // the next begins.
    std::vector<std::string> lines;
    void operator()(const std::uint8_t* bytes, std::size_t count)
    {
        std::string line;
        // Room for a space, two hex digits and the closing zero.
        char hex[4];
        for (std::size_t i = 0; i < count; ++i) {
            std::snprintf(hex, sizeof hex, i ? " %02x" : "%02x", bytes[i]);
            line += hex;
        }
        lines.push_back(line);
    }
};

// Returns what this one piece sent. Held notes and a running status stay in the filter, so calls
// on the same filter build on each other.
std::vector<std::string> Through(CMidiThrough& through, const std::vector<std::uint8_t>& bytes)
{
    Collected out;
    through.Feed(bytes.data(), bytes.size(), out);
    return out.lines;
}

struct Case {
    const char* name;
    int channel; // the panel's, 1-16
    // Added to the note number: 60 with shift 2 goes out as 62, hex 3e.
    int shift;
    std::vector<std::uint8_t> in;
    std::vector<std::string> out;
};

class MidiThroughTable : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(MidiThroughTable, PassesWhatThePanelsVoicePlays)
{
    const Case& c = GetParam();
    // A new filter for each case, so no held note or running status comes over from another.
    CMidiThrough through;
    through.SetVoice(c.channel, c.shift);
    EXPECT_EQ(Through(through, c.in), c.out);
}

// Some results need a rule to read them. A note-on with velocity 0 goes out as a note-off with
// velocity 64, hex 40, while a real note-off keeps its own velocity. Note 120 with shift 12 would
// be 132, above 127, so neither its start nor its end is sent. All-notes-off first ends the held
// note and lifts the sustain, and then passes itself. The names become part of the test names, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    BadAndGoodInput, MidiThroughTable,
    ::testing::Values(
        Case{"NoteOnAndOffOnThePanelsChannelShifted", 3, 2, {0x90, 60, 100, 0x80, 60, 40},
             {"92 3e 64", "82 3e 28"}},
        Case{"AnyInputChannelPlaysOnThePanelsChannel", 1, 0, {0x9F, 60, 90, 0x8F, 60, 0},
             {"90 3c 5a", "80 3c 00"}},
        Case{"RunningStatusCarriesNotes", 1, 0, {0x90, 60, 100, 62, 101, 60, 0, 62, 0},
             {"90 3c 64", "90 3e 65", "80 3c 40", "80 3e 40"}},
        Case{"NoteOnVelocityZeroIsANoteOff", 1, 0, {0x90, 64, 1, 0x90, 64, 0},
             {"90 40 01", "80 40 40"}},
        Case{"RealTimeBytesDroppedEvenInsideAMessage", 1, 0,
             {0xF8, 0x90, 0xFE, 60, 0xF8, 100, 0xFA, 0xFC, 0xFF},
             {"90 3c 64"}},
        Case{"SysExDroppedWithItsData", 1, 0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 60, 1},
             {"90 3c 01"}},
        Case{"SysExEndsTheRunningStatus", 1, 0, {0x90, 60, 1, 0xF0, 1, 2, 0xF7, 61, 1}, {"90 3c 01"}},
        Case{"SystemCommonDroppedAndEndsRunningStatus", 1, 0,
             {0xB0, 7, 100, 0xF2, 1, 2, 0xF3, 5, 0xF6, 7, 90},
             {"b0 07 64"}},
        Case{"ProgramChangeDropped", 1, 0, {0xC0, 5, 0xC5, 7}, {}},
        Case{"ControllersSustainModulationAndBendOnThePanelsChannel", 10, 5,
             {0xB3, 64, 127, 0xB3, 1, 30, 0xE3, 0, 0x60, 0xD3, 50},
             {"b9 40 7f", "b9 01 1e", "e9 00 60", "d9 32"}},
        Case{"AShiftedNoteOutsideTheRangeIsNotPlayed", 1, 12, {0x90, 120, 100, 0x80, 120, 0}, {}},
        Case{"ANoteOffWithoutItsNoteOnSendsNothing", 1, 0, {0x80, 60, 0, 0x90, 61, 0}, {}},
        Case{"DataWithoutAStatusByteIsDropped", 1, 0, {60, 100, 0x90, 60}, {}},
        Case{"ANoteStruckAgainEndsFirst", 1, 0, {0x90, 60, 100, 0x90, 60, 90, 0x80, 60, 0},
             {"90 3c 64", "80 3c 40", "90 3c 5a", "80 3c 00"}},
        Case{"AllNotesOffEndsWhatIsHeldThenGoesThrough", 1, 0,
             {0x90, 60, 100, 0xB0, 64, 127, 0xB5, 123, 0},
             {"90 3c 64", "b0 40 7f", "80 3c 00", "b0 40 00", "b0 7b 00"}},
        Case{"KeyPressureFollowsItsHeldNote", 1, 3, {0xA0, 60, 9, 0x90, 60, 1, 0xA0, 60, 9},
             {"90 3f 01", "a0 3f 09"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MidiThrough, ANoteEndsWithTheNoteAndChannelItStartedOn)
{
    CMidiThrough through;
    through.SetVoice(1, 0);
    EXPECT_THAT(Through(through, {0x90, 60, 100}), ElementsAre("90 3c 64"));
    // The panel's shift and channel change while the key is held.
    through.SetVoice(4, 7);
    // The release follows what was sent at the start, note 60 on channel 1. Taken from the new
    // voice it would be note 67 on channel 4, and the first note would sound on.
    EXPECT_THAT(Through(through, {0x80, 60, 0}), ElementsAre("80 3c 00"));
    // The next note takes the new voice.
    EXPECT_THAT(Through(through, {0x90, 60, 100, 0x90, 60, 0}),
                ElementsAre("93 43 64", "83 43 40"));
    EXPECT_EQ(through.HeldCount(), 0);
}

TEST(MidiThrough, AMessageInPiecesIsPutTogether)
{
    // The voice is left as constructed, which plays this note unchanged on channel 1.
    CMidiThrough through;
    EXPECT_THAT(Through(through, {0x90}), IsEmpty());
    EXPECT_THAT(Through(through, {60}), IsEmpty());
    EXPECT_THAT(Through(through, {100}), ElementsAre("90 3c 64"));
    // The running status stays across pieces.
    EXPECT_THAT(Through(through, {60, 0}), ElementsAre("80 3c 40"));
}

TEST(MidiThrough, AReleaseEndsEveryHeldNoteAndTheSustainOnce)
{
    CMidiThrough through;
    through.SetVoice(2, 0);
    // The first two keys come from different input channels but both go out as note 60 on channel
    // 2. They are held apart, which makes three held notes and two equal note-offs on release.
    Through(through, {0x90, 60, 100, 0x91, 60, 100, 0x92, 72, 1, 0xB0, 64, 127});
    EXPECT_EQ(through.HeldCount(), 3);
    // The request has no receiver and sends nothing itself; the note-offs go out in ServeRelease.
    through.RequestRelease();
    Collected out;
    through.ServeRelease(out);
    EXPECT_THAT(out.lines, ElementsAre("81 3c 00", "81 3c 00", "81 48 00", "b1 40 00"));
    // Served once; the keys' own releases later find nothing held.
    Collected again;
    through.ServeRelease(again);
    // The temporary vector lives until the end of this statement, so its data is valid throughout
    // the call.
    through.Feed(std::vector<std::uint8_t>{0x80, 60, 0, 0x81, 60, 0}.data(), 6, again);
    EXPECT_THAT(again.lines, IsEmpty());
    EXPECT_EQ(through.HeldCount(), 0);
}

TEST(MidiThrough, AFloodOfEveryByteLeavesNothingHeldOnceItsNotesEnd)
{
    // Every byte value in a long pseudo-random stream, as a broken cable might give: whatever
    // went out as a note-on is ended by a release, and nothing else stays held.
    CMidiThrough through;
    // A fixed seed gives the same stream in each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    std::vector<std::uint8_t> bytes(100000);
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        // The high byte is used because the low bits of such a generator repeat after short
        // periods.
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    // Notes started minus notes ended, by outgoing channel and note.
    int on[16][128] = {};
    auto follow = [&](const std::uint8_t* message, std::size_t length) {
        // Guards the reads of message[1] below. It leaves only this lambda, so the feed goes on
        // after a failure.
        ASSERT_GE(length, 2u);
        // Neither program changes nor system messages may get through the filter.
        EXPECT_NE(message[0] & 0xF0, 0xC0);
        EXPECT_LT(message[0], 0xF0);
        const int kind = message[0] & 0xF0, channel = message[0] & 0x0F;
        if (kind == 0x90) ++on[channel][message[1]];
        if (kind == 0x80) --on[channel][message[1]];
    };
    through.Feed(bytes.data(), bytes.size(), follow);
    through.RequestRelease();
    // The same lambda receives the release, so its note-offs are set against the note-ons counted
    // during the feed.
    through.ServeRelease(follow);
    // A count above zero is a note left sounding, one below zero a note-off too many.
    for (auto& channel : on)
        for (int count : channel)
            EXPECT_EQ(count, 0);
    EXPECT_EQ(through.HeldCount(), 0);
}
