// The built-in synthesizer playing through JACK, against a real server on the dummy driver: it
// plays through the program's one client, "Plinkor", whose audio ports are connected to the
// server's playback ports at once, so a JACK user hears it; and what it renders there places
// each scheduled note on its frame, as the client's MIDI port does.
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "midi/ShortMessage.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/JackXruns.h"
#include "support/MessageRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A JACK client of the test's own with one audio input: it keeps what reaches it, with the
// absolute frame of the first sample kept, and each cycle's place on JACK's clock.
class CCapture {
public:
    static constexpr const char* kPortName = "plinkor_capture:in";

    explicit CCapture(std::size_t frames) : m_samples(frames), m_cycles(frames / 64) {}
    ~CCapture()
    {
        if (m_client) jack_client_close(m_client);
    }
    bool Start()
    {
        m_client = jack_client_open("plinkor_capture", JackNoStartServer, nullptr);
        if (!m_client) return false;
        m_port = jack_port_register(m_client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        return m_port && jack_set_process_callback(m_client, &CCapture::Process, this) == 0 &&
               jack_activate(m_client) == 0;
    }
    jack_client_t* Client() const { return m_client; }
    // Samples kept so far, the first on frame FirstFrame().
    std::size_t Kept() const { return m_kept.load(std::memory_order_acquire); }
    long long FirstFrame() const { return m_first; }
    float Sample(std::size_t i) const { return m_samples[i]; }
    // The frame an instant of JACK's clock fell on, as a client places it: in the first
    // cycle whose own reading of the clock (jack_time_to_frames there) puts it before the
    // cycle's end, on that frame (JACK's clock and its frames need not keep step: the dummy
    // driver on a loaded machine slips); -1 when no cycle kept holds it.
    long long FrameOf(double jackUs) const
    {
        const std::size_t cycles = m_cycleCount.load(std::memory_order_acquire);
        for (std::size_t c = 0; c < cycles; ++c) {
            const Cycle& cycle = m_cycles[c];
            const double frames = static_cast<double>(cycle.frames);
            const long long at = std::llround((jackUs - static_cast<double>(cycle.us)) * frames /
                                              static_cast<double>(cycle.nextUs - cycle.us));
            if (at < static_cast<long long>(cycle.frames))
                return cycle.start + std::max(0LL, at);
        }
        return -1;
    }
    // Whether the client ran every cycle from frame to frame + length: on a loaded machine a
    // cycle of its may be skipped, and what it would have kept is lost.
    bool Ran(long long from, long long length) const
    {
        const std::size_t cycles = m_cycleCount.load(std::memory_order_acquire);
        long long covered = from;
        for (std::size_t c = 0; c < cycles && covered < from + length; ++c) {
            const Cycle& cycle = m_cycles[c];
            const long long end = cycle.start + cycle.frames;
            if (end <= covered) continue;
            if (cycle.start > covered) return false;
            covered = end;
        }
        return covered >= from + length;
    }

private:
    // Each cycle's samples where its frames put them: a cycle the server skipped leaves
    // silence, not a shift.
    static int Process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<CCapture*>(data);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->m_port, frames));
        const jack_nframes_t now = jack_last_frame_time(self->m_client);
        jack_nframes_t current = 0;
        jack_time_t us = 0, nextUs = 0;
        float period = 0;
        const std::size_t cycle = self->m_cycleCount.load(std::memory_order_relaxed);
        if (cycle < self->m_cycles.size() &&
            jack_get_cycle_times(self->m_client, &current, &us, &nextUs, &period) == 0) {
            self->m_cycles[cycle] = {static_cast<long long>(current), frames, us, nextUs};
            self->m_cycleCount.store(cycle + 1, std::memory_order_release);
        }
        if (!self->m_started) {
            self->m_first = now;
            self->m_started = true;
        }
        const std::size_t at = static_cast<jack_nframes_t>(now - self->m_first);
        std::size_t kept = self->m_kept.load(std::memory_order_relaxed);
        for (jack_nframes_t i = 0; i < frames && at + i < self->m_samples.size(); ++i) {
            self->m_samples[at + i] = in[i];
            kept = at + i + 1;
        }
        self->m_kept.store(kept, std::memory_order_release);
        return 0;
    }

    jack_client_t* m_client = nullptr;
    jack_port_t* m_port = nullptr;
    struct Cycle {
        long long start = 0;
        jack_nframes_t frames = 0;
        jack_time_t us = 0;
        jack_time_t nextUs = 0;
    };
    std::vector<float> m_samples;
    std::vector<Cycle> m_cycles;
    std::atomic<std::size_t> m_cycleCount{0};
    std::atomic<std::size_t> m_kept{0};
    jack_nframes_t m_first = 0;
    bool m_started = false;
};

// The clients that have ports in the graph.
std::set<std::string> ClientsInGraph()
{
    std::set<std::string> clients;
    for (const auto& [port, connected] : JackConnections())
        clients.insert(port.substr(0, port.find(':')));
    return clients;
}

} // namespace

TEST(SynthThroughJack, PlaysThroughTheProgramsOneClientIntoThePlaybackPortsEachNoteOnItsFrame)
{
    CJackServer server;
    ASSERT_TRUE(server.Start()) << server.Failure();
    CMessageRecorder messages;
    {
        CLinuxMidiBackend backend;
        CMidiOut out(backend);
        ASSERT_EQ(out.CountDevices(), 1);
        out.ListDevices();
        ASSERT_EQ(out.Open(0), 1) << "the mapper: the built-in synth";
        EXPECT_THAT(messages.Texts(), IsEmpty());

        EXPECT_EQ(ClientsInGraph(), (std::set<std::string>{"Plinkor", "system"}))
            << "one client of the program, no second one for the synth";
        auto connections = JackConnections();
        EXPECT_THAT(connections["Plinkor:left"], ElementsAre("system:playback_1"));
        EXPECT_THAT(connections["Plinkor:right"], ElementsAre("system:playback_2"));

        // Short clicks of the metronome's drum, dry, 0.4 s apart, handed over ahead: each must
        // start on the frame its instant gives, within one block of the synth (64 frames) and
        // the sample's own first frames. A run during which the server had an xrun is run
        // again, up to three times.
        out.SendShort(PackShortMessage(0xB9, 91, 0)); // no reverb
        out.SendShort(PackShortMessage(0xB9, 93, 0)); // no chorus
        struct Onset {
            long long due = 0;
            long long heard = -1;
            bool kept = false; // every cycle around it was kept
        };
        std::vector<Onset> onsets;
        for (int attempt = 0; attempt < 3; ++attempt) {
            CJackXruns xruns;
            CCapture capture(static_cast<std::size_t>(48000) * 6);
            ASSERT_TRUE(capture.Start());
            ASSERT_EQ(jack_connect(capture.Client(), "Plinkor:left", CCapture::kPortName), 0);
            const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            std::vector<double> dueUs;
            std::vector<long long> dueFrames;
            for (int i = 0; i < 5; ++i) {
                // Microsecond offsets that fall anywhere in a period, not on a cycle's start.
                const auto due = start + std::chrono::microseconds(400'000 * i + 1'337 * i);
                dueUs.push_back(JackUs(due));
                dueFrames.push_back(jack_time_to_frames(
                    capture.Client(), static_cast<jack_time_t>(std::llround(dueUs.back()))));
                EXPECT_EQ(out.SendShortAt(PackShortMessage(0x99, 31, 127), due), 0);
                EXPECT_EQ(out.SendShortAt(PackShortMessage(0x89, 31, 0),
                                          due + std::chrono::milliseconds(30)),
                          0);
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (capture.FrameOf(dueUs.back() + 250'000) < 0 &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_GE(capture.FrameOf(dueUs.back() + 250'000), 0) << "captured past the last";
            onsets.clear();
            for (long long frame : dueFrames) {
                Onset onset{frame, -1, capture.Ran(frame - 1024, 2048)};
                // Quiet for the period before the note, then sound.
                const long long from = onset.due - 256 - capture.FirstFrame();
                ASSERT_GE(from, 0);
                for (std::size_t i = static_cast<std::size_t>(from); i < capture.Kept(); ++i)
                    if (std::fabs(capture.Sample(i)) > 1e-4f) {
                        onset.heard = static_cast<long long>(i) + capture.FirstFrame();
                        break;
                    }
                onsets.push_back(onset);
            }
            if (xruns.Count() == 0) break;
        }
        std::size_t measured = 0;
        for (std::size_t n = 0; n < onsets.size(); ++n) {
            SCOPED_TRACE(n);
            if (!onsets[n].kept) continue;
            ++measured;
            ASSERT_GE(onsets[n].heard, 0) << "the note was heard";
            // A dummy server that wakes late moves JACK's clock against its frames by up to a
            // period, for the MIDI port's messages as for these: the note lands in its cycle,
            // never after its frame by more than the synth's block and the sample's start.
            EXPECT_GE(onsets[n].heard, onsets[n].due - 256);
            EXPECT_LT(onsets[n].heard, onsets[n].due + 64 + 32);
        }
        EXPECT_GE(measured, 3u) << "the capture kept too few of the notes";
        out.Close();
    }
    EXPECT_FALSE(JackServerHasPort("Plinkor:left")) << "the ports go with the device";
    server.Stop();
}
