/*
 * Turns a take into the bytes of a Standard MIDI File in memory, then hands them over in one piece
 * to replace the file. BuildSmf appends everything to a single vector, using the encoders for
 * deltas, lengths and tempo. The track length is known only after the last event, so zeros hold
 * its place until then.
 */
#include "record/SmfWriter.h"

#include "platform/FileReplace.h"
#include "record/RecordBuffer.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kMaxVarLen = 0x0FFFFFFF;
constexpr std::uint32_t kMaxTempo = 0xFFFFFF;
// Header chunk, track id and length, and the three meta events before the first event.
constexpr std::size_t kTrackStart = 22;
constexpr std::size_t kTrackLengthOffset = 18;

void Put(std::vector<std::uint8_t>& out, const SmfBytes& bytes)
{
    out.insert(out.end(), bytes.bytes.begin(), bytes.bytes.begin() + bytes.size);
}

void Put(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

} // namespace

SmfBytes EncodeVarLen(std::uint32_t delta)
{
    SmfBytes out;
    if (delta > kMaxVarLen) {
        out.size = 1;
        return out;
    }
    int groups = 1;
    // Counts the 7-bit groups needed, at least one, so a delta of 0 still gives a byte. A delta of
    // 200 takes two groups and becomes 0x81 0x48.
    while (groups < 4 && (delta >> (7 * groups)) != 0)
        ++groups;
    for (int i = 0; i < groups; ++i) {
        const int shift = 7 * (groups - 1 - i);
        const auto group = static_cast<std::uint8_t>((delta >> shift) & 0x7F);
        out.bytes[static_cast<std::size_t>(i)] = i + 1 < groups ? group | 0x80 : group;
    }
    out.size = groups;
    return out;
}

SmfBytes ToBigEndian(std::uint32_t value, int size)
{
    SmfBytes out;
    if (size < 2 || size > 4) return out;
    for (int i = 0; i < size; ++i)
        out.bytes[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
    out.size = size;
    return out;
}

std::uint32_t SmfTempo(std::int32_t beatsPerMinute)
{
    // Also keeps zero out of the division below. A tempo of 120 gives 500,000; 3 would give
    // 20,000,000 and is cut to 0xFFFFFF.
    if (beatsPerMinute <= 0) return kMaxTempo;
    const std::uint32_t microseconds = 60'000'000u / static_cast<std::uint32_t>(beatsPerMinute);
    return microseconds > kMaxTempo ? kMaxTempo : microseconds;
}

std::vector<std::uint8_t> BuildSmf(std::span<const RecordedEvent> events,
                                   const RecordSettings& settings)
{
    std::vector<std::uint8_t> out;
    // The meta events take 8 + 6 + 7 = 21 bytes, an event at most 4 for its delta and 3 for its
    // message, the end of track 4.
    out.reserve(kTrackStart + 21 + 7 * events.size() + 4);

    Put(out, {'M', 'T', 'h', 'd'});
    Put(out, ToBigEndian(6, 4));
    Put(out, {0x00, 0x00, 0x00, 0x01}); // format 0, one track
    Put(out, {0x00, static_cast<std::uint8_t>(settings.resolution & 0xFF)});
    Put(out, {'M', 'T', 'r', 'k', 0x00, 0x00, 0x00, 0x00}); // length filled in below

    Put(out, {0x00, 0xFF, 0x58, 0x04, static_cast<std::uint8_t>(settings.beatsPerBar), 0x02, 0x18,
              0x08});
    Put(out, {0x00, 0xFF, 0x59, 0x02, 0x00, 0x00});
    Put(out, {0x00, 0xFF, 0x51, 0x03});
    Put(out, ToBigEndian(SmfTempo(settings.tempo), 3));

    bool haveStatus = false;
    std::uint8_t lastStatus = 0;
    for (const RecordedEvent& event : events) {
        Put(out, EncodeVarLen(event.delta));
        // The first event must write its status, since the meta events before it leave no running
        // status to rely on.
        if (!haveStatus || event.status != lastStatus) {
            out.push_back(event.status);
            lastStatus = event.status;
            haveStatus = true;
        }
        out.push_back(event.data1);
        const int kind = event.status & 0xF0;
        // Program change and channel pressure carry one data byte; a second would be read as the
        // next delta.
        if (kind != 0xC0 && kind != 0xD0) out.push_back(event.data2);
    }

    Put(out, {0x00, 0xFF, 0x2F, 0x00});

    // Counts the meta events and the end of track too, but not the length field itself.
    const SmfBytes length = ToBigEndian(static_cast<std::uint32_t>(out.size() - kTrackStart), 4);
    std::copy(length.bytes.begin(), length.bytes.end(), out.begin() + kTrackLengthOffset);
    return out;
}

std::vector<std::uint8_t> BuildSmf(const CRecordBuffer& buffer)
{
    return BuildSmf(buffer.Events(), buffer.Snapshot());
}

bool SaveSmf(const std::filesystem::path& path, const CRecordBuffer& buffer)
{
    return ReplaceFileContents(path, BuildSmf(buffer));
}
