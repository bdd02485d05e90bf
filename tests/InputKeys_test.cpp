// The piano picture's keys that the MIDI input holds.
#include "midi/ShortMessage.h"
#include "play/InputKeys.h"

#include <gtest/gtest.h>

TEST(InputKeys, EachNoteOfThePicturesRangeHasItsKey)
{
    // base note -> slot: white keys 0-14, black keys 15 + the white key on their left.
    const std::pair<int, int> cases[] = {{47, -1}, {48, 0}, {49, 15}, {52, 2}, {53, 3},
                                         {54, 18}, {60, 7}, {61, 22}, {71, 13}, {72, 14},
                                         {73, 29}, {74, -1}};
    for (const auto& [base, slot] : cases)
        EXPECT_EQ(CInputKeys::SlotOf(base), slot) << "base note " << base;
}

TEST(InputKeys, ANoteLightsTheKeyThatPlaysItAndItsReleasePutsOutThatKey)
{
    CInputKeys input;
    KeyStateTable keys;
    // Shift +2 at octave 2: note 62 sounds from the key of base note 60.
    EXPECT_TRUE(input.Follow(PackShortMessage(0x93, 62, 100), 2, 2, keys));
    EXPECT_EQ(keys.keys[7], 1);
    // The shift and octave change while it is held: the release still puts out its key.
    EXPECT_TRUE(input.Follow(PackShortMessage(0x93, 62, 0), -5, 0, keys));
    EXPECT_EQ(keys.keys[7], 0);
    // Outside the picture nothing lights; a controller changes nothing.
    EXPECT_FALSE(input.Follow(PackShortMessage(0x90, 100, 1), 0, 2, keys));
    EXPECT_FALSE(input.Follow(PackShortMessage(0xB0, 64, 127), 0, 2, keys));
    EXPECT_TRUE(input.Follow(PackShortMessage(0x90, 49, 1), 0, 2, keys));
    EXPECT_TRUE(input.Clear(keys));
    EXPECT_EQ(keys.keys[15], 0);
    EXPECT_FALSE(input.Clear(keys));
}
