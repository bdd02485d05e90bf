#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "record/RecordBuffer.h"
#include "record/SmfWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A full take: 65,535 events alternating between two channels, so that half of them carry
// their status byte, with deltas of one and two bytes.
std::unique_ptr<CRecordBuffer> FullTake(CManualClock& clock)
{
    auto buffer = std::make_unique<CRecordBuffer>(clock);
    buffer->Begin(RecordSettings{}, clock.Counter());
    for (std::uint32_t i = 0; i < CRecordBuffer::kCapacity; ++i) {
        clock.Advance(i % 3 == 0 ? 0.75 : 0.01);
        buffer->Record(PackShortMessage(0x90 + static_cast<int>(i % 2), 60, 100));
    }
    return buffer;
}

} // namespace

static void BM_BuildFullTake(benchmark::State& state)
{
    CManualClock clock;
    const auto buffer = FullTake(clock);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = BuildSmf(*buffer);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_BuildFullTake)->Unit(benchmark::kMillisecond);

// Saving a full take to disk, flushed and renamed into place. Goal: at most 20 ms.
static void BM_SaveFullTake(benchmark::State& state)
{
    CManualClock clock;
    const auto buffer = FullTake(clock);
    std::string folder = (std::filesystem::temp_directory_path() / "plinkor-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / "take.mid";
    for (auto _ : state) {
        if (!buffer->SaveSmf(path)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["goal_ms"] = 20;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveFullTake)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
