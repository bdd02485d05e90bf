#pragma once

#include "midi/ShortMessage.h"
#include "record/RecordBuffer.h"
#include "record/RecordSettings.h"
#include "support/JackServer.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// A dense take for the playback benchmarks at a JACK sink: 8 initial events, then notes 0 to
// 20 ticks apart (the same every run) until lengthTicks, each note on a key of its own in turn
// so that every event can be told apart where it arrives.
struct DenseTake {
    std::vector<std::uint64_t> ticks;    // each event's tick from the take's start
    std::vector<std::vector<int>> bytes; // and its bytes
};

// Records the dense take into take, begun with settings.
inline DenseTake RecordDenseTake(CRecordBuffer& take, const RecordSettings& settings,
                                 std::uint64_t lengthTicks)
{
    DenseTake dense;
    std::mt19937 random(42);
    std::uniform_int_distribution<std::uint32_t> gap(0, 20);
    take.Begin(settings, 0);
    for (int i = 0; i < 8; ++i) {
        take.Append(0, PackShortMessage(0xB0, 7, 100));
        dense.ticks.push_back(0);
        dense.bytes.push_back({0xB0, 7, 100});
    }
    std::uint64_t tick = 0;
    while (tick < lengthTicks) {
        const std::uint32_t delta = gap(random);
        tick += delta;
        const int note = 24 + static_cast<int>(dense.ticks.size() / 2 % 80);
        const int velocity = (dense.ticks.size() & 1) ? 0 : 100;
        take.Append(delta, PackShortMessage(0x90, note, velocity));
        dense.ticks.push_back(tick);
        dense.bytes.push_back({0x90, note, velocity});
    }
    take.End();
    return dense;
}

// Each event of the take found among the arrivals in order, looked for among the eight that
// follow the one found before: its arrival, or nullptr for an event that never came.
inline std::vector<const CJackSink::Arrival*> FindArrivals(
    const DenseTake& dense, const std::vector<CJackSink::Arrival>& arrivals)
{
    std::vector<const CJackSink::Arrival*> found;
    std::size_t next = 0;
    for (const std::vector<int>& bytes : dense.bytes) {
        std::size_t j = next;
        while (j < arrivals.size() && j < next + 8 && arrivals[j].bytes != bytes)
            ++j;
        if (j >= arrivals.size() || arrivals[j].bytes != bytes) {
            found.push_back(nullptr);
            continue;
        }
        next = j + 1;
        found.push_back(&arrivals[j]);
    }
    return found;
}
