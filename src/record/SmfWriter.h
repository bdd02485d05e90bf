#pragma once

#include "record/RecordSettings.h"
#include "record/RecordedEvent.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

class CRecordBuffer;

// A few bytes of a Standard MIDI File, in file order.
struct SmfBytes {
    std::array<std::uint8_t, 4> bytes{};
    int size = 0;

    std::span<const std::uint8_t> View() const
    {
        return {bytes.data(), static_cast<std::size_t>(size)};
    }
};

// The delta as a variable-length quantity: 7-bit groups, most significant first, bit 7 set in
// all but the last byte (1 to 4 bytes). A delta above 0x0FFFFFFF, which a file cannot carry,
// becomes the single byte 0x00.
SmfBytes EncodeVarLen(std::uint32_t delta);

// The value's low size bytes, most significant first, for size 2, 3 or 4; no bytes otherwise.
SmfBytes ToBigEndian(std::uint32_t value, int size);

// Microseconds per quarter note at the tempo, limited to what the tempo event can hold
// (0xFFFFFF), which tempos below 4 beats per minute would exceed.
std::uint32_t SmfTempo(std::int32_t beatsPerMinute);

// The whole file, format 0 with one track: header, time signature (beats per bar over a
// quarter), key signature (C major), tempo, the events with running status, end of track.
// Division, time signature and tempo come from the settings the take was recorded with.
std::vector<std::uint8_t> BuildSmf(std::span<const RecordedEvent> events,
                                   const RecordSettings& settings);
std::vector<std::uint8_t> BuildSmf(const CRecordBuffer& buffer);

// Writes the take as a Standard MIDI File at path, replacing the file there only once the new
// one is complete. On failure the file at path is left as it was and the result is false; the
// caller tells the player.
bool SaveSmf(const std::filesystem::path& path, const CRecordBuffer& buffer);
