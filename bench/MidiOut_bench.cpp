// The cost of one send through the output port: to the recording back end, and through the
// real RtMidi JACK back end to a JACK server on the dummy driver (started here when jackd is
// installed). Also the built-in synthesizer's buffering and SoundFont load time.
#include "AllocationCounter.h"
#include "midi/FluidSynth.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "midi/RecordingMidiBackend.h"
#include "support/JackServer.h"
#include "support/SinkDevice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <cstdio>

namespace {

void ReportAllocations(benchmark::State& state, std::size_t before)
{
    state.counters["allocs/send"] = benchmark::Counter(
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations()));
}

void BM_SendToRecordingBackend(benchmark::State& state)
{
    CRecordingMidiBackend backend;
    CMidiOut out(backend);
    out.CountDevices();
    out.ListDevices();
    out.Open(1);
    int n = 0;
    const std::size_t before = AllocationCount();
    for (auto _ : state) {
        out.NoteOn(60, (n & 1) ? 100 : 0, 1);
        if (++n == 60000) { // keep within the recorder's reserved room
            state.PauseTiming();
            backend.Clear();
            n = 0;
            state.ResumeTiming();
        }
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_SendToRecordingBackend);

CJackServer* g_server = nullptr;
CJackSink* g_sink = nullptr;

void BM_SendToJack(benchmark::State& state)
{
    if (!g_server) {
        state.SkipWithError("no JACK server");
        return;
    }
    CLinuxMidiBackend backend;
    CMidiOut out(backend);
    out.CountDevices();
    out.ListDevices();
    if (!OpenSinkAsDevice(out)) {
        state.SkipWithError("the sink's port is not there");
        return;
    }
    int n = 0;
    const std::size_t before = AllocationCount();
    for (auto _ : state) {
        out.PitchBend(n & 0x3FFF, 1);
        // RtMidi hands messages to the JACK thread through a ring buffer; let it drain.
        if (++n % 512 == 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            state.ResumeTiming();
        }
    }
    ReportAllocations(state, before);
    out.Close();
}
BENCHMARK(BM_SendToJack)->Iterations(20000);

void BM_SoundFontLoad(benchmark::State& state)
{
    const std::string path = CFluidSynth::FindSoundFont(CFluidSynth::DefaultSoundFontPaths());
    if (path.empty()) {
        state.SkipWithError("no SoundFont");
        return;
    }
    for (auto _ : state) {
        CFluidSynth synth;
        benchmark::DoNotOptimize(synth.Load(path));
    }
    state.SetLabel(path);
}
BENCHMARK(BM_SoundFontLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    std::printf("Built-in synth buffering as configured: %d periods x %d frames at %d Hz = %.2f ms\n",
                CFluidSynth::kPeriods, CFluidSynth::kPeriodSize, CFluidSynth::kSampleRate,
                CFluidSynth::BufferMilliseconds());
    CJackServer server;
    CJackSink sink;
    if (server.Start() && sink.Start(server)) {
        g_server = &server;
        g_sink = &sink;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sink.Stop();
    server.Stop();
    return 0;
}
