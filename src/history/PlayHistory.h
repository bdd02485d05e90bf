#pragma once

#include "record/RecordBuffer.h"
#include "record/TakeVoice.h"

#include <cstdint>
#include <vector>

struct RecordSettings;

// What was played outside a take: every message the keys, the keyboard picture and the voice
// controls sent while no take was recording or playing, each with the instant it happened and
// the voice in force then, the most recent ones kept. Kept, it becomes the take, as if it had
// been recorded: its tick 0 at its first note-on, the voice of that moment as its initial
// events, at the tempo of the settings given.
class CPlayHistory {
public:
    // As many as a take holds beside its initial events.
    static constexpr std::uint32_t kCapacity = CRecordBuffer::kCapacity - 8;

    CPlayHistory();

    // A message just played, at the clock's counter reading, with the voice it was played in;
    // it takes its place among the others by that reading. When the history is full the oldest
    // message goes.
    void Add(std::uint32_t message, std::int64_t counter, const TakeVoice& voice);
    // Forgets everything played so far.
    void Clear();
    std::uint32_t Count() const { return m_count; }
    // Whether a note was pressed in what is kept, so that keeping it gives a take.
    bool HasNote() const;

    // Makes what was played the take of buffer, from its first note-on on (the silence and
    // whatever came before it dropped, and any release of a note pressed before it; the
    // sustain pedal held down then is down from the start), then forgets it. False, and the
    // buffer as it was, when no note was pressed.
    bool KeepInto(CRecordBuffer& buffer, const RecordSettings& settings);

private:
    struct Entry {
        std::int64_t counter = 0;
        std::uint32_t message = 0;
        TakeVoice voice;
    };
    // The entry that is the index-th oldest.
    const Entry& At(std::uint32_t index) const { return m_entries[(m_first + index) % kCapacity]; }

    std::vector<Entry> m_entries; // a ring of kCapacity entries, allocated once
    std::uint32_t m_first = 0;
    std::uint32_t m_count = 0;
};
