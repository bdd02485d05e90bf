// The input's through-latency in frames: a source client plays into Plinkor:in and, side by
// side, into a plain JACK client that copies its input to its output in its process callback;
// the sink takes both. Prints the median, 99th percentile and largest delay of each, in frames,
// at periods of 64, 256 and 1024 frames. Then, with the built-in synth as the device of the
// program's window (as the program runs it, its input bound to the window), the delay from a
// note's frame at Plinkor:in to the start of its sound in the synth's audio, taken by a client
// of the bench's own on Plinkor:left: the synth starts a note at its next block of 64 samples.
#include "BenchWindow.h"
#include "Stats.h"
#include "app/AppLook.h"
#include "app/InputLink.h"
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiInput.h"
#include "midi/MidiOut.h"
#include "support/JackServer.h"
#include "support/JackCapture.h"
#include "support/JackSource.h"
#include "support/RunUntil.h"
#include "support/SinkDevice.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The floor: a JACK client that passes MIDI through and does nothing else.
class CPlainThrough {
public:
    bool Open()
    {
        m_client = jack_client_open("plinkor_plain", JackNoStartServer, nullptr);
        if (!m_client) return false;
        m_in = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_out = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_client, &CPlainThrough::Process, this);
        return m_in && m_out && jack_activate(m_client) == 0;
    }
    ~CPlainThrough()
    {
        if (m_client) jack_client_close(m_client);
    }
    jack_client_t* Client() const { return m_client; }

private:
    static int Process(jack_nframes_t frames, void* self)
    {
        auto* plain = static_cast<CPlainThrough*>(self);
        void* in = jack_port_get_buffer(plain->m_in, frames);
        void* out = jack_port_get_buffer(plain->m_out, frames);
        jack_midi_clear_buffer(out);
        const jack_nframes_t count = jack_midi_get_event_count(in);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) == 0)
                jack_midi_event_write(out, event.time, event.buffer, event.size);
        }
        return 0;
    }
    jack_client_t* m_client = nullptr;
    jack_port_t* m_in = nullptr;
    jack_port_t* m_out = nullptr;
};

void BenchPeriod(int period)
{
    CJackServer server(period, true);
    if (!server.Start()) {
        std::printf("period %4d: no JACK server (%s)\n", period, server.Failure().c_str());
        return;
    }
    CJackSink sink;
    if (!sink.Start(server, true)) {
        std::printf("period %4d: no sink\n", period);
        return;
    }
    CLinuxMidiBackend::Options options;
    options.alsa = false;
    options.soundFontPaths = {};
    CLinuxMidiBackend backend(options);
    CMidiOut out(backend);
    out.CountDevices();
    out.ListDevices();
    CPlainThrough plain;
    CJackSource source;
    if (!OpenSinkAsDevice(out) || !backend.Input().Open() || !plain.Open() ||
        !source.Open() || !source.ConnectTo("Plinkor:in") || !source.ConnectTo("plinkor_plain:in") ||
        jack_connect(plain.Client(), "plinkor_plain:out", CJackSink::kPortName) != 0) {
        std::printf("period %4d: the clients could not be connected\n", period);
        return;
    }
    backend.Input().SetVoice(3, 0);
    sink.Arrivals(300);
    // One note a cycle, at an offset that walks through the period.
    std::map<int, long long> sentAt; // note -> absolute frame
    std::vector<double> program, floor;
    for (int round = 0; round < 4; ++round) {
        sentAt.clear();
        for (int note = 0; note < 100; ++note) {
            const auto offset = static_cast<std::uint32_t>((note * 37) % period);
            const long long start = source.SendInOneCycle(
                {{offset, {0x90, static_cast<std::uint8_t>(note), 100}}});
            if (start >= 0) sentAt[note] = start + offset;
            source.SendInOneCycle({{0, {0x80, static_cast<std::uint8_t>(note), 0}}});
        }
        for (const CJackSink::Arrival& a : sink.Arrivals(300)) {
            if (a.bytes.size() != 3 || (a.bytes[0] & 0xF0) != 0x90) continue;
            const auto sent = sentAt.find(a.bytes[1]);
            if (sent == sentAt.end()) continue;
            const double delay = static_cast<double>(a.frame - sent->second);
            ((a.bytes[0] & 0x0F) == 2 ? program : floor).push_back(delay);
        }
    }
    char what[64];
    std::snprintf(what, sizeof what, "period %4d  Plinkor:in -> out  ", period);
    PrintSpread(what, program, "frames");
    std::snprintf(what, sizeof what, "period %4d  plain JACK client  ", period);
    PrintSpread(what, floor, "frames");
    out.Close();
}

void RunFor(int ms)
{
    RunUntil([] { return false; }, ms, 5);
}

void BenchSynthPeriod(int period)
{
    CJackServer server(period, true);
    if (!server.Start()) {
        std::printf("period %4d: no JACK server (%s)\n", period, server.Failure().c_str());
        return;
    }
    CLinuxMidiBackend::Options options = CLinuxMidiBackend::DefaultOptions();
    options.alsa = false;
    CLinuxMidiBackend backend(options);
    CMainDlg dlg(backend);
    dlg.OnInitDialog();
    CInputLink link(backend.Input(), dlg);
    link.Start();
    CCapture capture(static_cast<std::size_t>(48000) * 60);
    CJackSource source;
    if (dlg.EndRequested() || dlg.Session().Port().DeviceName(1) != CLinuxMidiBackend::kSynthName ||
        dlg.Session().Port().Open(1) != 1 || !source.Open() || !source.ConnectTo("Plinkor:in") ||
        !capture.Start() ||
        jack_connect(capture.Client(), "Plinkor:left", CCapture::kPortName) != 0) {
        std::printf("period %4d: the synth, the source or the capture could not be connected\n",
                    period);
        return;
    }
    // The drum channel's stick: its sound starts at full strength on its first sample.
    dlg.Session().ChooseChannel(10);
    dlg.Session().SetReverb(0);
    dlg.Session().SetChorus(0);
    RunFor(300);
    std::vector<double> delays;
    int unheard = 0;
    for (int note = 0; note < 24; ++note) {
        const auto offset = static_cast<std::uint32_t>((note * 37) % period);
        // Silence first (the SoundFont's own reverb dies away), so that the note's first
        // sample is its sound's start.
        RunUntil([&] {
            const long long end = capture.FirstFrame() + static_cast<long long>(capture.Kept());
            return capture.Kept() > 4096 && capture.FirstSoundFrom(end - 4096) < 0;
        }, 5000, 10);
        const long long start = source.SendInOneCycle({{offset, {0x90, 31, 110}}});
        RunFor(40);
        source.SendInOneCycle({{0, {0xB0, 120, 0}}, {0, {0x80, 31, 0}}});
        RunFor(40);
        if (start < 0) continue;
        const long long arrival = start + static_cast<long long>(offset);
        const long long heard = capture.FirstSoundFrom(arrival - period);
        if (heard < 0 || heard > arrival + 48000 / 25)
            ++unheard;
        else
            delays.push_back(static_cast<double>(heard - arrival));
    }
    char what[80];
    std::snprintf(what, sizeof what, "period %4d  Plinkor:in -> synth's sound (%d unheard)", period,
                  unheard);
    PrintSpread(what, delays, "frames");
    link.Close();
    dlg.OnCancel();
}

} // namespace

int main(int argc, char** argv)
{
    for (int period : {64, 256, 1024})
        BenchPeriod(period);
    PrepareWindowBenchmark("plinkor-bench-jack-through");
    QApplication app(argc, argv);
    SetUpApplicationLook();
    for (int period : {64, 256, 1024})
        BenchSynthPeriod(period);
    std::printf("goal: the synth's sound within one block of 64 samples of the note's frame\n");
    return 0;
}
