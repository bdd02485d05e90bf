// How long a key takes from the X server to the MIDI device, going down and coming up: the
// bench presses and releases a playing key through the X server's test extension, the main
// window plays it through the real RtMidi JACK back end, and a JACK MIDI input of the bench
// takes the note. Both times are read on JACK's clock: when the key was handed to the X
// server, and when the sink's process cycle took the message.
#include "Stats.h"
#include "app/AppLook.h"
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "res/DialogTemplates.h"
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/Xvfb.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An X keycode names a physical key, not a character, so the note it plays depends on the X
// server's keymap as well as on the window.
constexpr unsigned kKeycodeZ = 52;
constexpr int kRounds = 100;

// Travels through the ring buffer as raw bytes, so it must stay trivially copyable. The note
// number is not kept: matching goes by status and velocity alone.
struct Arrival {
    unsigned char status;
    unsigned char velocity;
    jack_time_t at;
};

// The bench's JACK MIDI input: every message it receives, with the time of its frame.
class CSink {
public:
    // The queue and the port are made before activation, because JACK may call Process on its own
    // thread as soon as the client is active. Without a running server the open fails and this
    // returns false, as it does when the port or the activation fails.
    bool Start()
    {
        m_client = jack_client_open("plinkor_latency", JackNoStartServer, nullptr);
        if (!m_client) return false;
        m_queue = jack_ringbuffer_create(sizeof(Arrival) * 4096);
        m_port = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &CSink::Process, this);
        return m_port && jack_activate(m_client) == 0;
    }
    // The client is closed first: that ends the calls to Process, which writes to the queue, and
    // only then can the queue be freed.
    ~CSink()
    {
        if (m_client) jack_client_close(m_client);
        if (m_queue) jack_ringbuffer_free(m_queue);
    }
    // Never waits: false means that no whole record is queued yet. The ring buffer needs no lock
    // as long as one thread reads and one writes, so call this from the main thread only.
    bool Next(Arrival& arrival)
    {
        if (jack_ringbuffer_read_space(m_queue) < sizeof arrival) return false;
        jack_ringbuffer_read(m_queue, reinterpret_cast<char*>(&arrival), sizeof arrival);
        return true;
    }
    jack_time_t Now() const { return jack_get_time(); }

private:
    // Runs on JACK's real-time thread, so it neither allocates nor blocks. The clock is read once
    // per cycle and all messages of that cycle share the reading; their frame offsets are not
    // added.
    static int Process(jack_nframes_t frames, void* self)
    {
        auto* sink = static_cast<CSink*>(self);
        void* buffer = jack_port_get_buffer(sink->m_port, frames);
        const jack_time_t now = jack_get_time();
        for (jack_nframes_t i = 0; i < jack_midi_get_event_count(buffer); ++i) {
            jack_midi_event_t event;
            // The velocity is the third byte, so shorter messages cannot fill an Arrival and are
            // passed over.
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size < 3) continue;
            const Arrival arrival{event.buffer[0], event.buffer[2], now};
            // With the queue full the message is dropped, since waiting here would hold up the
            // audio cycle.
            if (jack_ringbuffer_write_space(sink->m_queue) >= sizeof arrival)
                jack_ringbuffer_write(sink->m_queue, reinterpret_cast<const char*>(&arrival),
                                      sizeof arrival);
        }
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    jack_ringbuffer_t* m_queue = nullptr;
};

void RunFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 2);
}

} // namespace

int main(int argc, char** argv)
{
    const auto dir = std::filesystem::temp_directory_path() / "plinkor-bench-key-latency";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    CChildProcess xvfb;
    CJackServer server;
    if (!StartXvfb(xvfb, 500) || !server.Start()) {
        std::printf("key latency: no X server or no JACK server, nothing measured\n");
        return 1;
    }
    // Qt picks its platform plugin when the application object is built, so this has to come
    // before it.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        // The inner scope ends the window, the back end, the application and the sink, in that
        // order, while both servers still run.
        CSink sink;
        QApplication app(argc, argv);
        SetUpApplicationLook();
        CLinuxMidiBackend backend;
        CMainDlg dlg(backend);
        // A connection separate from Qt's, so the key presses reach the window by way of the X
        // server, as a keyboard's would.
        Display* keys = XOpenDisplay(nullptr);
        // The order of the tests matters: the sink's port exists before the window is initialized,
        // and its name is looked up in the device list below.
        if (!sink.Start() || !keys || !dlg.OnInitDialog()) {
            std::printf("key latency: set-up failed\n");
            return 1;
        }
        auto* devices = dlg.Controls().Get<QComboBox>(kIdcDevice);
        devices->setCurrentIndex(devices->findText(QStringLiteral("plinkor_latency:in")));
        dlg.show();
        QElapsedTimer wait;
        wait.start();
        // Injected keys go to whichever window has the input focus, so the rounds wait for
        // activation, for 5 s at most.
        while (!dlg.isActiveWindow() && wait.elapsed() < 5000) {
            dlg.activateWindow();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        dlg.Controls().Get<QLineEdit>(kIdcBankMsb)->setFocus();
        RunFor(200);
        // Empties the queue of whatever setting up the window sent, so that it is not taken for
        // the first round's note.
        Arrival arrival{};
        while (sink.Next(arrival)) {
        }

        std::vector<double> down;
        std::vector<double> up;
        for (int round = 0; round < kRounds; ++round) {
            for (const bool press : {true, false}) {
                // Read before the request is made, so the trip to the X server counts. Xlib
                // buffers requests, and without the flush the key could sit there unsent.
                const jack_time_t sent = sink.Now();
                XTestFakeKeyEvent(keys, kKeycodeZ, press ? True : False, CurrentTime);
                XFlush(keys);
                // Held and let go well inside the auto-repeat delay.
                QElapsedTimer timer;
                timer.start();
                bool received = false;
                // Each half of a round lasts at least 30 ms even when the note arrives after 2 ms,
                // and is given up after 60 ms, leaving no sample.
                while (timer.elapsed() < 60) {
                    QApplication::processEvents(QEventLoop::AllEvents, 1);
                    while (sink.Next(arrival)) {
                        // The mask drops the channel: 0x91 becomes 0x90. A release is counted as a
                        // note-on with velocity 0, so velocity 100 matches a press only, and a
                        // 0x80 message matches neither.
                        if ((arrival.status & 0xF0) != 0x90 || (arrival.velocity != 0) != press)
                            continue;
                        // JACK times are unsigned microseconds. The signed cast keeps a small
                        // negative difference from becoming a huge number; 2500 becomes 2.5 ms.
                        const double ms =
                            static_cast<double>(static_cast<std::int64_t>(arrival.at - sent)) /
                            1000.0;
                        (press ? down : up).push_back(ms);
                        received = true;
                    }
                    if (received && timer.elapsed() >= 30) break;
                }
            }
        }
        XCloseDisplay(keys);
        std::printf("key latency from the X server to a JACK MIDI sink (%d presses, JACK period "
                    "of 64 frames at 48 kHz):\n",
                    kRounds);
        PrintSpread("key-down to note-on at the sink", down, "ms");
        PrintSpread("key-up to its release at the sink", up, "ms");
        std::printf("goal: key-up latency equal to key-down latency\n");
        // Lost messages only shorten the lists; the run fails when a whole direction stayed empty.
        if (down.empty() || up.empty()) result = 1;
        dlg.OnCancel();
    }
    server.Stop();
    xvfb.Stop();
    return result;
}
