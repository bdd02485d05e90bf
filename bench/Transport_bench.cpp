// The transport on the real clock, in the window's own event loop: playback of a dense take of
// about 20 s and the metronome over 40 beats, each send measured against its ideal time; and
// the processor time used over the wall time.
#include "BenchWindow.h"
#include "Stats.h"
#include "TimedBackend.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "midi/ShortMessage.h"
#include "support/RunUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

// User plus system time of the whole process, so work done off the UI thread counts too. Only the
// difference between two readings is used.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes a take straight into the session, plays it through the window and compares the i-th
// message sent with the i-th tick planned. The pairing is by position alone, so one message lost
// or added would shift every later error.
void BenchPlayback(CMainDlg& dlg, CTimedBackend& backend)
{
    // A dense take: 8 initial events, then notes 0 to 30 ticks apart, about 20 s at tempo 120.
    std::mt19937 random(42);
    // A gap of 0 puts two events on one tick; the mean of 15 gives about 320 notes in 4800 ticks.
    std::uniform_int_distribution<std::uint32_t> gap(0, 30);
    dlg.Session().Take().Begin(dlg.RecordSetup(), 0);
    for (int i = 0; i < 8; ++i)
        dlg.Session().Take().Append(0, PackShortMessage(0xB0, 7, 100));
    // Eight zeros stand for the eight initial events, so that an index means the same event here
    // and in m_sent.
    std::vector<std::uint64_t> ticks(8, 0);
    std::uint64_t tick = 0;
    // At resolution 120 and tempo 120 a tick lasts 60000 / 14400 = 4.17 ms, so 4800 ticks take 20
    // s. The last event can land up to 29 ticks later.
    while (tick < 20 * 240) {
        const std::uint32_t delta = gap(random);
        tick += delta;
        // The size is still this event's own index: 8 gives velocity 0, 9 gives 100, so note off
        // and note on alternate.
        dlg.Session().Take().Append(
            delta, PackShortMessage(0x90, 60, (ticks.size() & 1) ? 100 : 0));
        ticks.push_back(tick);
    }
    dlg.Session().Take().End();
    // Anything sent before playback would upset the pairing; clear keeps the reserved room, so
    // sends still allocate nothing.
    backend.m_sent.clear();

    const double cpuBefore = CpuSeconds();
    // Read before OnPlay, so the time playback needs to start counts as lateness.
    const Clock::time_point start = Clock::now();
    dlg.OnPlay();
    RunUntil([&] { return dlg.GetTransportMode() == 0; }, 60000);
    const Clock::time_point end = Clock::now();
    const double cpu = CpuSeconds() - cpuBefore;

    std::vector<double> errors;
    const double msPerTick = 60000.0 / (dlg.RecordSetup().resolution * dlg.RecordSetup().tempo);
    // The counts can differ if playback stops short or sends more; only the part both lists have
    // is compared.
    const std::size_t n = std::min(ticks.size(), backend.m_sent.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double ideal = static_cast<double>(ticks[i]) * msPerTick;
        const double actual = std::chrono::duration<double, std::milli>(backend.m_sent[i].at - start).count();
        errors.push_back(actual - ideal);
    }
    std::printf("playback: %zu of %zu events sent over %.2f s\n", backend.m_sent.size(), ticks.size(),
                std::chrono::duration<double>(end - start).count());
    PrintSpread("playback send error (late is positive)", errors, "ms");
    std::vector<double> absolute;
    for (double e : errors) absolute.push_back(std::fabs(e));
    PrintSpread("playback send error, absolute", absolute, "ms");
    if (!errors.empty()) std::printf("playback drift (error of the last event): %.3f ms\n", errors.back());
    std::printf("playback CPU time over wall time: %.2f %%\n",
                100.0 * cpu / std::chrono::duration<double>(end - start).count());
    std::printf("goals: median <= 1 ms, p99 <= 3 ms, no drift, CPU <= 2 %%\n");
}

// Records at 240 beats a minute and takes each message with status 0x99, a note on for MIDI
// channel 10, as the click of the next beat.
void BenchMetronome(CMainDlg& dlg, CTimedBackend& backend)
{
    dlg.Session().RecordSetup().tempo = 240;
    backend.m_sent.clear();
    const double cpuBefore = CpuSeconds();
    const Clock::time_point start = Clock::now();
    dlg.OnRecord();
    const auto clicks = [&backend] {
        std::size_t n = 0;
        for (const auto& sent : backend.m_sent) n += ShortMessageStatus(sent.message) == 0x99;
        return n;
    };
    RunUntil([&] { return clicks() >= 40; }, 30000);
    const Clock::time_point end = Clock::now();
    // Taken before OnStop, so the work of stopping is left out of the figure.
    const double cpu = CpuSeconds() - cpuBefore;
    dlg.OnStop();
    std::vector<double> errors;
    int beat = 0;
    for (const auto& sent : backend.m_sent) {
        if (ShortMessageStatus(sent.message) != 0x99) continue;
        ++beat;
        // The beat is already counted up, so the first click is due one beat after the start, at
        // 250 ms, and the 40th at 10000 ms.
        const double ideal = beat * 60000.0 / dlg.RecordSetup().tempo;
        errors.push_back(std::chrono::duration<double, std::milli>(sent.at - start).count() - ideal);
    }
    PrintSpread("metronome click error against the beat grid (tempo 240)", errors, "ms");
    std::vector<double> absolute;
    for (double e : errors) absolute.push_back(std::fabs(e));
    PrintSpread("metronome click error, absolute", absolute, "ms");
    if (!errors.empty()) std::printf("metronome drift (error of the last click): %.3f ms\n", errors.back());
    std::printf("metronome CPU time over wall time: %.2f %%\n",
                100.0 * cpu / std::chrono::duration<double>(end - start).count());
}

} // namespace

int main(int argc, char** argv)
{
    PrepareWindowBenchmark("plinkor-bench-transport");
    QApplication app(argc, argv);
    SetUpApplicationLook();
    CTimedBackend backend;
    CMainDlg dlg(backend);
    dlg.OnInitDialog();
    // Playback goes first because the metronome run leaves the session's tempo at 240.
    BenchPlayback(dlg, backend);
    BenchMetronome(dlg, backend);
    dlg.OnCancel();
    return 0;
}
