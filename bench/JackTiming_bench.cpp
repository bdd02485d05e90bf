// Where the transport's messages land on a real JACK server (dummy driver) at periods of 64, 256
// and 1024 frames: the metronome's clicks against the exact beat grid and a take's playback
// events against their ideal times from the take's ticks, measured at a sink that stamps each
// message with the frame it arrived on (and that frame's JACK time). Then the processor time of
// the program, idle with its device open on the sink, beside a plain JACK MIDI client.
//
// JACK's clock is the system's monotonic clock, as is std::chrono::steady_clock; the offset
// between them is measured here all the same.
#include "BenchWindow.h"
#include "DenseTake.h"
#include "Stats.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "midi/FluidSynth.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/ShortMessage.h"
#include "platform/Clock.h"
#include "support/ChildProcess.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/JackXruns.h"
#include "support/RunUntil.h"
#include "support/SinkDevice.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

using Arrival = CJackSink::Arrival;

double SteadyUs(Clock::time_point t)
{
    return std::chrono::duration<double, std::micro>(t.time_since_epoch()).count();
}

// How long the sink stays quiet before all has arrived.
constexpr int kQuietMs = 400;

// JACK microseconds minus steady-clock microseconds, read side by side (best of many).
double JackMinusSteadyUs()
{
    double best = 0, gap = 1e9;
    for (int i = 0; i < 200; ++i) {
        const auto a = Clock::now();
        const jack_time_t j = jack_get_time();
        const auto b = Clock::now();
        const double g = std::chrono::duration<double, std::micro>(b - a).count();
        if (g < gap) {
            gap = g;
            const double mid = SteadyUs(a + (b - a) / 2);
            best = static_cast<double>(j) - mid;
        }
    }
    return best;
}

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Summarise(const char* what, int period, std::vector<double> errors)
{
    if (errors.empty()) {
        std::printf("period %4d %s: no samples\n", period, what);
        return;
    }
    const double last = errors.back();
    std::vector<double> absolute;
    for (double e : errors)
        absolute.push_back(std::fabs(e));
    const Spread spread = SpreadOf(absolute);
    std::sort(errors.begin(), errors.end());
    // What is left about the median is the placement itself, whatever constant offset.
    const double middle = errors[errors.size() / 2];
    double fromMedian = 0;
    for (double e : errors)
        fromMedian = std::max(fromMedian, std::fabs(e - middle));
    std::printf("period %4d %s: largest distance from the median %.3f ms\n", period, what,
                fromMedian);
    std::printf("period %4d %s: n=%zu |error| median %.3f ms, p99 %.3f ms, max %.3f ms; "
                "signed min %.3f max %.3f; last %.3f ms\n",
                period, what, spread.n, spread.median, spread.p99, spread.max, errors.front(),
                errors.back(), last);
}

// The steady clock, which can be held still for the length of a command: the transport's start
// is then the instant read just before the command, exactly.
class CHoldableClock final : public CClock {
public:
    std::int64_t Counter() const override
    {
        if (m_held) return m_heldAt;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    }
    std::int64_t Frequency() const override { return 1'000'000'000; }
    // Runs command with the clock held at the instant it starts; returns that instant.
    double RunHeld(const std::function<void()>& command)
    {
        m_heldAt = Counter();
        m_held = true;
        command();
        m_held = false;
        return static_cast<double>(m_heldAt) / 1000.0;
    }

private:
    bool m_held = false;
    std::int64_t m_heldAt = 0;
};

CHoldableClock g_clock;

void BenchMetronome(CMainDlg& dlg, CJackSink& sink, int period, double offsetUs)
{
    dlg.Session().RecordSetup().tempo = 240;
    dlg.Session().RecordSetup().metroOff = 0;
    sink.Arrivals(200);
    CJackXruns xruns;
    const double start = g_clock.RunHeld([&] { dlg.OnRecord(); }) + offsetUs;
    constexpr int kBeats = 46;
    RunFor(kBeats * 250 + 100); // at tempo 240
    dlg.OnStop();
    const std::vector<Arrival> arrivals = sink.Arrivals(kQuietMs);
    // Each click is counted for the beat nearest to it, so a lost one shifts none of the rest.
    const double beatUs = 60e6 / dlg.Session().RecordSetup().tempo;
    std::vector<double> errors;
    std::vector<bool> heard(kBeats + 2, false);
    for (const Arrival& a : arrivals) {
        if (a.bytes.size() != 3 || a.bytes[0] != 0x99 || a.bytes[2] == 0) continue;
        const long beat = std::lround((static_cast<double>(a.jackUs) - start) / beatUs);
        if (beat < 1 || beat > kBeats + 1) continue;
        heard[static_cast<std::size_t>(beat)] = true;
        errors.push_back(
            (static_cast<double>(a.jackUs) - start - static_cast<double>(beat) * beatUs) / 1000.0);
    }
    const auto missing = std::count(heard.begin() + 1, heard.begin() + kBeats, false);
    for (int beat = 1; beat < kBeats; ++beat)
        if (!heard[static_cast<std::size_t>(beat)])
            std::printf("period %4d metronome: no click for beat %d\n", period, beat);
    std::printf("period %4d metronome: %zu clicks, %ld of beats 1-%d missing, %d xruns\n", period,
                errors.size(), static_cast<long>(missing), kBeats - 1, xruns.Count());
    Summarise("metronome clicks vs exact beat grid", period, errors);
}

void BenchPlayback(CMainDlg& dlg, CJackSink& sink, int period, double offsetUs)
{
    // A dense take of about 12 s at tempo 120.
    dlg.Session().RecordSetup().tempo = 120;
    const DenseTake take =
        RecordDenseTake(dlg.Session().Take(), dlg.Session().RecordSetup(), 12 * 240);
    sink.Arrivals(200);
    CJackXruns xruns;
    // The take starts at the command, or a lead after it where the transport delays it so that
    // its first events can be placed too.
    const double start =
        g_clock.RunHeld([&] { dlg.OnPlay(); }) + offsetUs +
        std::chrono::duration<double, std::micro>(dlg.Session().Port().ScheduleLead())
            .count();
    RunUntil([&] { return dlg.GetTransportMode() == 0; }, 60000);
    const std::vector<Arrival> arrivals = sink.Arrivals(kQuietMs);
    const double usPerTick =
        60e6 / (dlg.Session().RecordSetup().resolution * dlg.Session().RecordSetup().tempo);
    // Each event is found among the arrivals in order; one that never came is skipped.
    const std::vector<const Arrival*> found = FindArrivals(take, arrivals);
    std::vector<double> errors;
    std::size_t lost = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i]) {
            ++lost;
            continue;
        }
        const double idealUs = start + static_cast<double>(take.ticks[i]) * usPerTick;
        errors.push_back((static_cast<double>(found[i]->jackUs) - idealUs) / 1000.0);
    }
    std::printf("period %4d playback: %zu of %zu events arrived, %d xruns\n", period,
                found.size() - lost, found.size(), xruns.Count());
    Summarise("playback events vs ideal times", period, errors);
}

// The built-in synth rendered offline in buffers of 256 frames: notes due anywhere within a
// buffer, sent with their instant (the synth places them itself) and, as before, sent when the
// timer wakes (so applied at the start of the buffer rendered next). The onset is the first
// sample that sounds, less the instrument's own start, found from a note due on a block's start.
void BenchSynth()
{
    const std::string soundFont = CFluidSynth::FindSoundFont(CFluidSynth::DefaultSoundFontPaths());
    if (soundFont.empty()) {
        std::printf("synth: no SoundFont\n");
        return;
    }
    constexpr int kBuffer = 256;
    const auto onsetOf = [&](double dueSample, bool scheduled) -> long {
        CFluidSynth synth;
        if (!synth.Load(soundFont)) return -1;
        const Clock::time_point zero = Clock::now();
        synth.SetInstantOfNextSample(zero);
        const auto due = zero + std::chrono::nanoseconds(std::llround(dueSample * 1e9 / 48000));
        std::vector<float> buffer(2 * kBuffer);
        const long length = static_cast<long>(dueSample) + 4 * kBuffer;
        for (long at = 0; at < length; at += kBuffer) {
            if (scheduled && at == 0) synth.SendAt(PackShortMessage(0x90, 72, 127), due);
            // The timer woke during the buffer before: the message goes in before this one.
            if (!scheduled && at <= dueSample && dueSample < at + kBuffer)
                synth.Send(PackShortMessage(0x90, 72, 127));
            synth.Render(buffer.data(), kBuffer);
            for (int i = 0; i < kBuffer; ++i)
                if (std::fabs(buffer[2 * static_cast<std::size_t>(i)]) > 1e-6f) return at + i;
        }
        return -1;
    };
    const long ownStart = onsetOf(4096, true) - 4096;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> where(2000, 20000);
    std::vector<double> scheduled, atWakeUp;
    for (int i = 0; i < 50; ++i) {
        const double due = std::floor(where(random));
        scheduled.push_back(static_cast<double>(onsetOf(due, true) - ownStart) - due);
        // Today the message goes in at the buffer after the wake-up, so up to a buffer early or
        // late against the sample it was due on; measured here as the distance either way.
        atWakeUp.push_back(static_cast<double>(onsetOf(due, false) - ownStart) - due);
    }
    PrintSpread("synth offline: scheduled note onset after its due sample", scheduled, "samples");
    PrintSpread(
        "synth offline: note sent at the wake-up, onset against its due sample (signed, before)",
        atWakeUp, "samples");
    double worst = 0;
    for (double e : atWakeUp)
        worst = std::max(worst, std::fabs(e));
    std::printf(
        "synth offline: before, largest distance %.0f samples; goal: scheduled onset within 64 "
        "samples\n",
        worst);
}

// Processor time of a process from /proc, in seconds.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A plain JACK MIDI client: one output port connected to the sink, a process callback that
// clears its buffer; runs until it is stopped.
int PlainClient()
{
    jack_client_t* client = jack_client_open("plain_midi_client", JackNoStartServer, nullptr);
    if (!client) return 1;
    static jack_port_t* port =
        jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(
        client,
        [](jack_nframes_t frames, void*) {
            jack_midi_clear_buffer(jack_port_get_buffer(port, frames));
            return 0;
        },
        nullptr);
    if (!port || jack_activate(client) != 0) return 1;
    jack_connect(client, jack_port_name(port), CJackSink::kPortName);
    for (;;)
        pause();
}

// The program, idle with its device open on the sink, beside a plain JACK MIDI output client
// over the same 20 s.
void BenchIdle(const CJackServer& server, int period, const std::string& program,
               const std::string& self)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("plinkor-bench-jack-idle-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Device 2: the first JACK port after the mapper and the built-in synth, the sink's.
    std::ofstream(dir / "Plinkor.ini") << "[General]\nDevice=2\n";
    const std::vector<std::string> env{"JACK_DEFAULT_SERVER=" + server.Name(),
                                       "JACK_NO_START_SERVER=1", "QT_QPA_PLATFORM=offscreen"};
    CChildProcess plinkor, plain;
    const auto home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    if (!plinkor.Start({program}, env, true) || !plain.Start({self, "--plain-client"}, env, true)) {
        std::printf("period %4d idle: could not start the programs\n", period);
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto clients = ProgramJackClients();
    const int ours = clients ? static_cast<int>(clients->size()) : -1;
    const double a0 = ProcessCpuSeconds(plinkor.Pid()), b0 = ProcessCpuSeconds(plain.Pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(20));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double a = ProcessCpuSeconds(plinkor.Pid()) - a0, b = ProcessCpuSeconds(plain.Pid()) - b0;
    std::printf("period %4d idle CPU over %.0f s: plinkor %.2f %% of a core, plain JACK MIDI "
                "client %.2f %%; "
                "program's JACK clients: %d\n",
                period, wall, 100 * a / wall, 100 * b / wall, ours);
    plinkor.Stop();
    plain.Stop();
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--plain-client") return PlainClient();
    PrepareWindowBenchmark("plinkor-bench-jack-timing");
    QApplication app(argc, argv);
    SetUpApplicationLook();
    const std::string program = PLINKOR_PROGRAM_PATH;
    std::vector<int> periods{64, 256, 1024};
    bool idle = true;
    bool synth = true;
    bool realtime = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-idle")
            idle = false;
        else if (arg == "--no-synth")
            synth = false;
        else if (arg == "--no-realtime")
            realtime = false;
        else if (arg.rfind("--period=", 0) == 0)
            periods = {std::stoi(arg.substr(9))};
    }
    if (synth) BenchSynth();
    for (int period : periods) {
        CJackServer server(period, realtime);
        CJackSink sink;
        if (!server.Start() || !sink.Start(server, true)) {
            std::printf("period %4d: no JACK server or sink\n", period);
            continue;
        }
        {
            CLinuxMidiBackend backend;
            CMainDlg dlg(backend, g_clock);
            dlg.OnInitDialog();
            if (!OpenSinkAsDevice(dlg.Session().Port())) {
                std::printf("period %4d: the sink is not listed\n", period);
                continue;
            }
            // JACK's clock is set up by the first client of the process: the port's is open now.
            const double offsetUs = JackMinusSteadyUs();
            std::printf("period %4d: JACK time minus steady clock %.1f us\n", period, offsetUs);
            BenchMetronome(dlg, sink, period, offsetUs);
            BenchPlayback(dlg, sink, period, offsetUs);
            dlg.OnCancel();
        }
        if (idle)
            BenchIdle(server, period, program, std::filesystem::read_symlink("/proc/self/exe"));
        sink.Stop();
        server.Stop();
    }
    std::printf(
        "goals: |error| median <= 0.1 ms and max <= 0.5 ms at every period, >= 40 beats and "
        ">= 200 events, no drift; idle CPU no higher than the plain client's; one JACK port\n");
    return 0;
}
