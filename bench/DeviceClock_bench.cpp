// The transport on JACK's clock, measured on frames at a sink that stamps each message with the
// frame it arrived on: the metronome's clicks at 120 bpm and 48 kHz (each 24,000 frames after the
// one before when exact) and a take's playback (each event on the frame its tick gives, counted
// from the take's first event), at periods of 64, 256 and 1024 frames on a synchronous dummy
// server whose clock keeps the machine's pace, and on one whose clock runs 2 % slow (JACK's clock
// slowed through tests/support/jack_clock_pace.cpp, as a slow sound card's crystal would be).
// Then the same with the built-in synth as the device, rendered in the program's JACK client:
// measured where its rendering hands each note to FluidSynth, on the samples rendered by then
// (tests/support/SynthCallLog.cpp).
#include "BenchWindow.h"
#include "DenseTake.h"
#include "Stats.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/ShortMessage.h"
#include "support/JackServer.h"
#include "support/JackXruns.h"
#include "support/RunUntil.h"
#include "support/SinkDevice.h"
#include "support/SynthCallLog.h"

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" void PlinkorSetJackClockPace(double pace);

namespace {

using Arrival = CJackSink::Arrival;
constexpr double kRate = 48000;
constexpr int kQuietMs = 400;

void RunFor(int ms)
{
    RunUntil([] { return false; }, ms, 10);
}

void BenchClicks(CMainDlg& dlg, CJackSink& sink, const std::string& label)
{
    dlg.Session().RecordSetup().tempo = 120;
    dlg.Session().RecordSetup().metroOff = 0;
    sink.Arrivals(200);
    CJackXruns xruns;
    constexpr int kBeats = 24;
    dlg.OnRecord();
    RunFor(kBeats * 500 + 200);
    dlg.OnStop();
    std::vector<long long> clicks;
    for (const Arrival& a : sink.Arrivals(kQuietMs))
        if (a.bytes.size() == 3 && (a.bytes[0] & 0xF0) == 0x90 && a.bytes[2] != 0)
            clicks.push_back(a.frame);
    std::map<long long, int> spacings;
    for (std::size_t k = 1; k < clicks.size(); ++k)
        ++spacings[clicks[k] - clicks[k - 1]];
    std::printf("%s clicks: %zu, %d xruns; frames between clicks:", label.c_str(), clicks.size(),
                xruns.Count());
    for (const auto& [frames, count] : spacings)
        std::printf(" %lld x%d", frames, count);
    std::printf("\n");
}

// The dense take of about 8 s at tempo 120, recorded into the session's take.
DenseTake MakeTake(CMainDlg& dlg)
{
    RecordSettings& settings = dlg.Session().RecordSetup();
    settings.tempo = 120;
    return RecordDenseTake(dlg.Session().Take(), settings, 8 * 240);
}

void BenchPlayback(CMainDlg& dlg, CJackSink& sink, const std::string& label)
{
    const DenseTake take = MakeTake(dlg);
    const RecordSettings& settings = dlg.Session().RecordSetup();
    sink.Arrivals(200);
    CJackXruns xruns;
    dlg.OnPlay();
    RunUntil([&] { return dlg.GetTransportMode() == 0; }, 60000);
    RunFor(300);
    const std::vector<Arrival> arrivals = sink.Arrivals(kQuietMs);
    const double framesPerTick = kRate * 60.0 / (settings.resolution * settings.tempo);
    // Each event is found among the arrivals in order; one that never came is counted lost.
    const std::vector<const Arrival*> found = FindArrivals(take, arrivals);
    std::vector<double> errorsMs, lateMs;
    std::size_t lost = 0;
    long long first = -1;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i]) {
            ++lost;
            continue;
        }
        if (first < 0) first = found[i]->frame;
        const double error =
            (static_cast<double>(found[i]->frame - first) -
             static_cast<double>(take.ticks[i]) * framesPerTick) * 1000 / kRate;
        errorsMs.push_back(std::fabs(error));
        if (error > 0.05) lateMs.push_back(error);
    }
    std::printf("%s playback: %zu of %zu events arrived, %zu more than 0.05 ms late, %d xruns\n",
                label.c_str(), found.size() - lost, found.size(), lateMs.size(), xruns.Count());
    PrintSpread((label + " playback |error| on frames from the first event").c_str(), errorsMs,
                "ms");
}

void BenchSynthClicks(CMainDlg& dlg, const std::string& label)
{
    dlg.Session().RecordSetup().tempo = 120;
    dlg.Session().RecordSetup().metroOff = 0;
    CJackXruns xruns;
    constexpr int kBeats = 24;
    const std::size_t mark = SynthCallMark();
    dlg.OnRecord();
    RunFor(kBeats * 500 + 200);
    dlg.OnStop();
    RunFor(300);
    std::vector<long long> clicks;
    for (const SynthCall& call : SynthCallsSince(mark))
        if (call.on) clicks.push_back(call.sample);
    std::map<long long, int> spacings;
    for (std::size_t k = 1; k < clicks.size(); ++k)
        ++spacings[clicks[k] - clicks[k - 1]];
    std::printf("%s synth clicks: %zu, %d xruns; frames between clicks:", label.c_str(),
                clicks.size(), xruns.Count());
    for (const auto& [frames, count] : spacings)
        std::printf(" %lld x%d", frames, count);
    std::printf("\n");
}

void BenchSynthPlayback(CMainDlg& dlg, const std::string& label)
{
    const DenseTake take = MakeTake(dlg);
    const RecordSettings& settings = dlg.Session().RecordSetup();
    CJackXruns xruns;
    const std::size_t mark = SynthCallMark();
    dlg.OnPlay();
    RunUntil([&] { return dlg.GetTransportMode() == 0; }, 60000);
    RunFor(300);
    const std::vector<SynthCall> calls = SynthCallsSince(mark);
    const double framesPerTick = kRate * 60.0 / (settings.resolution * settings.tempo);
    // The take's notes (its controllers are no notes), each found among the calls in order.
    std::vector<double> errorsMs, lateMs;
    std::size_t next = 0, lost = 0, notes = 0;
    long long first = -1;
    std::uint64_t firstTick = 0;
    for (std::size_t i = 0; i < take.ticks.size(); ++i) {
        if (take.bytes[i][0] != 0x90) continue;
        ++notes;
        const bool on = take.bytes[i][2] != 0;
        std::size_t j = next;
        while (j < calls.size() && j < next + 8 &&
               (calls[j].on != on || calls[j].key != take.bytes[i][1]))
            ++j;
        if (j >= calls.size() || calls[j].on != on || calls[j].key != take.bytes[i][1]) {
            ++lost;
            continue;
        }
        next = j + 1;
        if (first < 0) {
            first = calls[j].sample;
            firstTick = take.ticks[i];
        }
        const double error = (static_cast<double>(calls[j].sample - first) -
                              static_cast<double>(take.ticks[i] - firstTick) * framesPerTick) *
                             1000 / kRate;
        errorsMs.push_back(std::fabs(error));
        if (error > 0.05) lateMs.push_back(error);
    }
    std::printf("%s synth playback: %zu of %zu notes reached the synth, %zu more than 0.05 ms "
                "late, %d xruns\n",
                label.c_str(), notes - lost, notes, lateMs.size(), xruns.Count());
    PrintSpread((label + " synth playback |error| on frames from the first note").c_str(),
                errorsMs, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    PrepareWindowBenchmark("plinkor-bench-device-clock");
    QApplication app(argc, argv);
    SetUpApplicationLook();
    std::vector<int> periods{64, 256, 1024};
    bool realtime = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-realtime")
            realtime = false;
        else if (arg.rfind("--period=", 0) == 0)
            periods = {std::stoi(arg.substr(9))};
    }
    for (int period : periods) {
        for (double pace : {1.0, 0.98}) {
            char label[64];
            std::snprintf(label, sizeof label, "period %4d, JACK's clock at pace %.2f:", period,
                          pace);
            CJackServer server(period, realtime);
            server.SetSynchronous(true);
            server.SetClockPace(pace);
            CJackSink sink;
            if (!server.Start() || !sink.Start(server, true)) {
                std::printf("%s no JACK server or sink: %s\n", label, server.Failure().c_str());
                continue;
            }
            {
                CLinuxMidiBackend backend;
                CMainDlg dlg(backend);
                dlg.OnInitDialog();
                if (!OpenSinkAsDevice(dlg.Session().Port())) {
                    std::printf("%s the sink is not listed\n", label);
                    continue;
                }
                std::printf("%s lead %.1f ms\n", label,
                            std::chrono::duration<double, std::milli>(
                                dlg.Session().Port().ScheduleLead())
                                .count());
                BenchClicks(dlg, sink, label);
                BenchPlayback(dlg, sink, label);
                // The synth as the device: position 1 of the list.
                if (dlg.Session().Port().DeviceName(1) == CLinuxMidiBackend::kSynthName &&
                    dlg.Session().Port().Open(1) == 1) {
                    RunFor(300);
                    BenchSynthClicks(dlg, label);
                    BenchSynthPlayback(dlg, label);
                } else {
                    std::printf("%s the synth did not open\n", label);
                }
                dlg.OnCancel();
            }
            sink.Stop();
            server.Stop();
            PlinkorSetJackClockPace(1.0);
        }
    }
    std::printf("goals: clicks exactly 24000 frames apart; playback |error| median <= 0.02 ms, "
                "max <= 0.05 ms on frames, every event present, at every period and pace, at "
                "the sink and at the synth\n");
    return 0;
}
