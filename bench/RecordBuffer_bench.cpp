#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "record/RecordBuffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

// Cost of the recording step on the machine's clock: one counter reading, the tick
// computation and the store.
static void BM_RecordOneEvent(benchmark::State& state)
{
    auto buffer = std::make_unique<CRecordBuffer>(SystemClock());
    RecordSettings settings;
    buffer->Begin(settings, SystemClock().Counter());
    int note = 0;
    for (auto _ : state) {
        if (buffer->Count() == CRecordBuffer::kCapacity) {
            state.PauseTiming();
            buffer->Begin(settings, SystemClock().Counter());
            state.ResumeTiming();
        }
        buffer->Record(PackShortMessage(0x90, note, 100));
        note = (note + 1) & 0x7F;
    }
    benchmark::DoNotOptimize(buffer->Count());
}
BENCHMARK(BM_RecordOneEvent);

// A full take of 65,535 events at irregular intervals: the largest distance, in ticks, between
// an event's stored time (the sum of the deltas up to it) and the moment it was played.
// Goal: at most half a tick.
static void BM_FullTakeTimingError(benchmark::State& state)
{
    const int tempo = static_cast<int>(state.range(0));
    CManualClock clock;
    auto buffer = std::make_unique<CRecordBuffer>(clock);
    RecordSettings settings;
    settings.tempo = tempo;
    const double ticksPerCount = 120.0 * tempo / 60.0 / CManualClock::kFrequency;
    double worst = 0;
    for (auto _ : state) {
        const std::int64_t tickZero = clock.Counter();
        buffer->Begin(settings, tickZero);
        std::mt19937_64 random(7);
        std::uniform_int_distribution<std::int64_t> gap(0, CManualClock::kFrequency / 4);
        std::uint64_t stored = 0;
        for (std::uint32_t i = 0; i < CRecordBuffer::kCapacity; ++i) {
            clock.AdvanceCounts(gap(random));
            buffer->Record(PackShortMessage(0x90, 60, 100));
            stored += buffer->Events().back().delta;
            const double truth = static_cast<double>(clock.Counter() - tickZero) * ticksPerCount;
            worst = std::max(worst, std::abs(static_cast<double>(stored) - truth));
        }
    }
    state.counters["max_error_ticks"] = worst;
    state.counters["goal_ticks"] = 0.5;
}
BENCHMARK(BM_FullTakeTimingError)->Arg(120)->Arg(480)->Arg(37)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
