#include "midi/ShortMessage.h"
#include "midi/SoundingNotes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

TEST(SoundingNotes, ResetTurnsOffExactlyWhatSoundsThenSustainAndAllNotesOff)
{
    CSoundingNotes notes;
    notes.Follow(PackShortMessage(0x90, 60, 100)); // sounds
    notes.Follow(PackShortMessage(0x9F, 48, 1));   // sounds, channel 16
    notes.Follow(PackShortMessage(0x90, 62, 100));
    notes.Follow(PackShortMessage(0x90, 62, 0));   // released by velocity 0
    notes.Follow(PackShortMessage(0x93, 70, 90));
    notes.Follow(PackShortMessage(0x83, 70, 0));   // released by note-off
    notes.Follow(PackShortMessage(0x95, 40, 90));
    notes.Follow(PackShortMessage(0xB5, 123, 0));  // All Notes Off on channel 6
    EXPECT_TRUE(notes.IsSounding(0, 60));
    EXPECT_FALSE(notes.IsSounding(0, 62));

    const std::vector<std::uint32_t> reset = notes.TakeResetMessages();
    ASSERT_EQ(reset.size(), 2u + 32u);
    EXPECT_EQ(reset[0], PackShortMessage(0x80, 60, 0));
    EXPECT_EQ(reset[1], PackShortMessage(0x8F, 48, 0));
    for (int channel0 = 0; channel0 < 16; ++channel0) {
        EXPECT_EQ(reset[2 + 2 * channel0], PackShortMessage(0xB0 + channel0, 64, 0));
        EXPECT_EQ(reset[3 + 2 * channel0], PackShortMessage(0xB0 + channel0, 123, 0));
    }
    EXPECT_FALSE(notes.Any());
}

TEST(SoundingNotes, ResetEndsANoteAScheduledMessageTurnedOnThoughItsEndWasScheduledToo)
{
    // Playback hands a note and its end over ahead; a drop may take the end away before it is
    // due, so the reset ends that note too, once. A note only played at once and ended is not.
    CSoundingNotes notes;
    notes.FollowScheduled(PackShortMessage(0x91, 50, 100));
    notes.FollowScheduled(PackShortMessage(0x81, 50, 0));
    notes.Follow(PackShortMessage(0x90, 60, 100));
    notes.Follow(PackShortMessage(0x80, 60, 0));
    EXPECT_FALSE(notes.IsSounding(1, 50));

    std::vector<std::uint32_t> reset = notes.TakeResetMessages();
    ASSERT_EQ(reset.size(), 1u + 32u);
    EXPECT_EQ(reset[0], PackShortMessage(0x81, 50, 0));
    reset = notes.TakeResetMessages();
    EXPECT_EQ(reset.size(), 32u) << "the reset clears what it ended";
}

TEST(ShortMessage, WireLengthFollowsTheStatusByte)
{
    const std::pair<int, int> cases[] = {{0x90, 3}, {0x8F, 3}, {0xB0, 3}, {0xC0, 2}, {0xDF, 2},
                                         {0xE0, 3}, {0xF1, 2}, {0xF2, 3}, {0xF8, 1}, {0xF0, 0},
                                         {0x3C, 0}};
    for (auto [status, length] : cases)
        EXPECT_EQ(ShortMessageLength(static_cast<std::uint8_t>(status)), length) << status;
}
