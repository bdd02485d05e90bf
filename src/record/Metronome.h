#pragma once

#include <cstdint>
#include <vector>

struct RecordSettings;

// The metronome's messages, packed, all on its own channel, and its count of beats and bars.

// What the record command sends before the count-in: reset controllers, the metronome program
// and the metronome volume, in that order (none on a channel above 16, as the output port
// refuses them).
std::vector<std::uint32_t> MetronomeStartMessages(const RecordSettings& settings);

// One click: the click note's note-off (always the click note), then the accent note at the
// accent velocity when accent is on and the current beat equals beats per bar, otherwise the
// click note at the click velocity.
struct MetronomeClick {
    std::uint32_t noteOff = 0;
    std::uint32_t noteOn = 0;
};
MetronomeClick MetronomeClickMessages(const RecordSettings& settings);

// The note-off of a metronome note on the metronome's channel.
std::uint32_t MetronomeNoteOff(const RecordSettings& settings, int note);

// Moves the beat counter on by one; past beats per bar it returns to 1 and the bar counter
// moves on. True when a new bar began.
bool AdvanceBeat(RecordSettings& settings);
