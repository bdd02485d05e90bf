// The built-in synthesizer playing through JACK, against a real server on the dummy driver: it
// plays through the program's one client, "Plinkor", whose audio ports are connected to the
// server's playback ports at once, so a JACK user hears it; and what it renders there places
// each scheduled note on its frame, as the client's MIDI port does.
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "midi/ShortMessage.h"
#include "support/JackCapture.h"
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
