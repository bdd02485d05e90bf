// What was played outside a take, kept as the take afterwards: its first note-on at tick 0,
// the voice of that moment as the initial events, releases without their press left out, the
// most recent events kept when more were played than a take holds.
#include "history/PlayHistory.h"
#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "record/RecordBuffer.h"
#include "record/RecordSettings.h"
#include "record/SmfWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr std::int64_t kSecond = CManualClock::kFrequency;

std::uint32_t Note(int note, int velocity)
{
    return PackShortMessage(0x90, note, velocity);
}

struct Rig {
    CManualClock clock;
    std::unique_ptr<CRecordBuffer> buffer = std::make_unique<CRecordBuffer>(clock);
    std::unique_ptr<CPlayHistory> history = std::make_unique<CPlayHistory>();
    RecordSettings settings;
    TakeVoice voice;
};

// (tick, message) of every event after the eight initial ones.
std::vector<std::pair<std::uint64_t, std::uint32_t>> Played(const CRecordBuffer& buffer)
{
    std::vector<std::pair<std::uint64_t, std::uint32_t>> played;
    std::uint64_t tick = 0;
    const auto events = buffer.Events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        tick += events[i].delta;
        if (i >= 8)
            played.emplace_back(tick,
                                PackShortMessage(events[i].status, events[i].data1, events[i].data2));
    }
    return played;
}

} // namespace

TEST(PlayHistory, KeepsWhatWasPlayedFromItsFirstNoteOnAtTheTempoAndVoiceOfThatMoment)
{
    Rig rig;
    rig.settings.tempo = 90; // 180 ticks a second
    const auto at = [&](double seconds, std::uint32_t message) {
        rig.history->Add(message, static_cast<std::int64_t>(seconds * kSecond), rig.voice);
    };
    at(1.0, Note(50, 0));                      // a release of a key pressed before: left out
    at(2.0, PackShortMessage(0xB0, 7, 90));    // a volume move before the first note: dropped
    rig.voice.program = 41;
    rig.voice.volume = 90;
    at(5.0, Note(60, 100));                    // tick 0
    rig.voice.program = 1;                     // a change after it does not make the voice
    at(5.5, Note(62, 80));
    at(6.0, Note(60, 0));
    at(6.5, Note(62, 0));
    ASSERT_TRUE(rig.history->KeepInto(*rig.buffer, rig.settings));

    EXPECT_TRUE(rig.buffer->Recorded());
    EXPECT_TRUE(rig.buffer->Unsaved());
    EXPECT_FALSE(rig.buffer->Open());
    EXPECT_EQ(rig.buffer->Snapshot().tempo, 90);
    const auto events = rig.buffer->Events();
    ASSERT_GE(events.size(), 8u);
    EXPECT_EQ(events[0].status, 0xC0);
    EXPECT_EQ(events[0].data1, 40) << "the program at the first note";
    EXPECT_EQ(events[3].data2, 90) << "the volume at the first note";
    using Event = std::pair<std::uint64_t, std::uint32_t>;
    EXPECT_EQ(Played(*rig.buffer),
              (std::vector<Event>{{0, Note(60, 100)}, {90, Note(62, 80)}, {180, Note(60, 0)},
                                  {270, Note(62, 0)}}));
    EXPECT_EQ(rig.history->Count(), 0u) << "kept once, it is forgotten";
}

TEST(PlayHistory, WithoutANotePressedThereIsNothingToKeep)
{
    Rig rig;
    rig.history->Add(Note(60, 0), kSecond, rig.voice);
    rig.history->Add(PackShortMessage(0xE0, 0, 0x40), 2 * kSecond, rig.voice);
    EXPECT_FALSE(rig.history->HasNote());
    EXPECT_FALSE(rig.history->KeepInto(*rig.buffer, rig.settings));
    EXPECT_FALSE(rig.buffer->Recorded());
}

TEST(PlayHistory, MoreThanATakeHoldsKeepsTheMostRecent)
{
    Rig rig;
    // Presses and releases of notes 0..127 in turn, one every 10 ms, well over a take's worth.
    const std::uint32_t total = CRecordBuffer::kCapacity + 1001;
    for (std::uint32_t i = 0; i < total; ++i) {
        const int note = static_cast<int>((i / 2) % 128);
        rig.history->Add(Note(note, i % 2 ? 0 : 100), static_cast<std::int64_t>(i) * kSecond / 100,
                         rig.voice);
    }
    EXPECT_EQ(rig.history->Count(), CPlayHistory::kCapacity);
    ASSERT_TRUE(rig.history->KeepInto(*rig.buffer, rig.settings));
    EXPECT_LE(rig.buffer->Count(), CRecordBuffer::kCapacity);
    const auto played = Played(*rig.buffer);
    ASSERT_FALSE(played.empty());
    // The oldest kept is a release (its press fell out) and is left out: the take starts on a
    // press, and its last event is the last one played.
    EXPECT_EQ(played.front().first, 0u);
    EXPECT_EQ(played.front().second & 0xFF0000, 100u << 16);
    const int lastNote = static_cast<int>(((total - 1) / 2) % 128);
    EXPECT_EQ(played.back().second, Note(lastNote, 0));
    EXPECT_EQ(rig.buffer->Count(), CRecordBuffer::kCapacity - 1);
    // It is a file like any take.
    const std::vector<std::uint8_t> file = BuildSmf(*rig.buffer);
    EXPECT_EQ(file[0], 'M');
}
