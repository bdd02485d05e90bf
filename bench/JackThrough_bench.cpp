// The input's through-latency in frames: a source client plays into Plinkor:in and, side by
// side, into a plain JACK client that copies its input to its output in its process callback;
// the sink takes both. Prints the median, 99th percentile and largest delay of each, in frames,
// at periods of 64, 256 and 1024 frames.
#include "Stats.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiInput.h"
#include "midi/MidiOut.h"
#include "support/JackServer.h"
#include "support/JackSource.h"
#include "support/SinkDevice.h"

#include <jack/jack.h>
#include <jack/midiport.h>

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

} // namespace

int main()
{
    for (int period : {64, 256, 1024})
        BenchPeriod(period);
    return 0;
}
