// The JACK back end against a real server on the dummy driver at 1024 frames a period: scheduled
// messages land on the frame of their due instant, a drop keeps what is queued from going out,
// the program uses one JACK client, and a server that goes away and comes back leaves the
// device quiet and then working again after it is reopened.
#include "midi/LibraryReports.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "midi/ShortMessage.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/JackXruns.h"
#include "support/MessageRecorder.h"
#include "support/SinkDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPeriod = 1024;
constexpr double kRate = 48000;
constexpr double kFrameUs = 1e6 / kRate;
constexpr auto kPeriodTime = std::chrono::microseconds(kPeriod * 1'000'000 / 48000);
// A run during which the server had an xrun, or this test's thread was held up so long that it
// handed a message over too late for the cycle of its instant, is run again, up to this many
// times in all.
constexpr int kAttempts = 3;

using Arrival = CJackSink::Arrival;
// How long the sink stays quiet before all has arrived.
constexpr int kQuietMs = 400;

// Everything this process writes to stderr while alive, kept in a file.
class CStderrCapture {
public:
    CStderrCapture()
    {
        std::fflush(stderr);
        m_saved = dup(2);
        m_file = std::tmpfile();
        dup2(fileno(m_file), 2);
    }
    ~CStderrCapture() { Release(); }
    std::vector<std::string> Lines()
    {
        Release();
        std::vector<std::string> lines;
        std::rewind(m_file);
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, m_file))
            lines.emplace_back(buffer);
        return lines;
    }

private:
    void Release()
    {
        if (m_saved < 0) return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

} // namespace

class JackSchedulingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start(m_server, true)) << "the JACK MIDI sink did not start";
        // The back end looks for a server when it is made.
        m_backend = std::make_unique<CLinuxMidiBackend>();
        m_port = std::make_unique<CMidiOut>(*m_backend);
        ASSERT_EQ(Out().CountDevices(), 1);
        Out().ListDevices();
        ASSERT_TRUE(OpenSinkAsDevice(Out(), &m_position));
    }
    void TearDown() override
    {
        if (m_port) Out().Close();
        m_sink.Stop();
        m_server.Stop();
    }

    CMidiOut& Out() { return *m_port; }

    CJackServer m_server{kPeriod};
    CJackSink m_sink;
    CMessageRecorder m_messages;
    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CMidiOut> m_port;
    int m_position = -1;
};

TEST_F(JackSchedulingTest, ScheduledMessagesLandOnTheFrameOfTheirInstant)
{
    // Instants that fall anywhere in a period, handed over a lead ahead as the transport does;
    // some fall within one period of each other, some are the same instant.
    const auto lead = Out().ScheduleLead();
    EXPECT_GE(lead, std::chrono::microseconds(2 * kPeriod * 1'000'000 / 48000));
    std::vector<double> offsetsMs;
    double at = 0;
    for (int i = 0; i < 40; ++i) {
        offsetsMs.push_back(at);
        at += (i % 5 == 4) ? 0.0 : 7.3 + 11.9 * (i % 3);
    }
    std::vector<long long> dueUs;
    std::vector<Arrival> arrivals;
    std::string late;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        late.clear();
        const Clock::time_point start = Clock::now() + std::chrono::milliseconds(200);
        dueUs.clear();
        for (std::size_t i = 0; i < offsetsMs.size(); ++i) {
            const auto due =
                start + std::chrono::microseconds(static_cast<long long>(offsetsMs[i] * 1000));
            std::this_thread::sleep_until(due - lead);
            dueUs.push_back(static_cast<long long>(JackUs(due)));
            ASSERT_EQ(Out().SendShortAt(PackShortMessage(0x90, static_cast<int>(i), 100), due), 0);
            // Handed over less than a period ahead, it may have come after its cycle began.
            const auto ahead = due - Clock::now();
            if (ahead < kPeriodTime && late.empty())
                late = "message " + std::to_string(i) + " was handed over " +
                       std::to_string(
                           std::chrono::duration_cast<std::chrono::microseconds>(lead - ahead)
                               .count()) +
                       " us late";
        }
        arrivals = m_sink.Arrivals(kQuietMs);
        if (xruns.Count() == 0 && late.empty()) break;
    }
    ASSERT_EQ(late, "") << "this test's thread was held up in every run";
    ASSERT_EQ(arrivals.size(), offsetsMs.size());
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        char bytes[32];
        std::snprintf(bytes, sizeof bytes, "90 %02zx 64", i);
        EXPECT_EQ(arrivals[i].hex, bytes) << "in order of their instants";
        // The frame it arrived on is the frame of its instant, as the cycle that wrote it maps
        // time to frames (the sink reads that frame's time in the same cycle): within two
        // frames (21 us each).
        EXPECT_NEAR(static_cast<double>(arrivals[i].jackUs - dueUs[i]) / kFrameUs, 0.0, 2.0)
            << "message " << i << ", frames from the frame of its instant";
    }
    // Not quantised to the period: they land at many different offsets within it.
    std::set<long long> offsets;
    for (const Arrival& a : arrivals)
        offsets.insert(a.frame % kPeriod);
    EXPECT_GT(offsets.size(), 20u);
}

TEST_F(JackSchedulingTest, LiveSendsGoOutAtTheStartOfTheNextCycleAmongScheduledOnes)
{
    const auto due = Clock::now() + Out().ScheduleLead() + std::chrono::milliseconds(30);
    ASSERT_EQ(Out().SendShortAt(PackShortMessage(0x90, 61, 1), due), 0);
    ASSERT_EQ(Out().NoteOn(60, 100, 1), 0);
    const std::vector<Arrival> arrivals = m_sink.Arrivals(kQuietMs);
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].hex, "90 3c 64");
    EXPECT_EQ(arrivals[0].frame % kPeriod, 0) << "a live send goes out at the start of a cycle";
    EXPECT_EQ(arrivals[1].hex, "90 3d 01");
}

TEST_F(JackSchedulingTest, NothingDroppedReachesTheSinkAfterTheCleanUp)
{
    // A stop in the middle of what is queued: what fell due before the cycle that takes the
    // drop in went out, the rest is dropped, and the clean-up is the last thing to arrive.
    constexpr int kNotes = 40;
    std::vector<double> dueUs;
    double stopUs = 0, stoppedUs = 0;
    std::vector<Arrival> arrivals;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        const Clock::time_point start = Clock::now() + Out().ScheduleLead();
        dueUs.clear();
        for (int i = 0; i < kNotes; ++i) {
            const auto due = start + i * std::chrono::milliseconds(20);
            dueUs.push_back(JackUs(due));
            ASSERT_EQ(Out().SendShortAt(PackShortMessage(0x90, 40 + i, 100), due), 0);
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(390));
        stopUs = JackUs(Clock::now());
        Out().DropScheduled();
        for (int channel = 1; channel <= 16; ++channel)
            Out().AllSoundOff(channel);
        stoppedUs = JackUs(Clock::now());
        arrivals = m_sink.Arrivals(1000);
        if (xruns.Count() == 0) break;
    }
    ASSERT_FALSE(arrivals.empty());
    std::size_t notes = 0;
    while (notes < arrivals.size() && arrivals[notes].hex.rfind("90 ", 0) == 0)
        ++notes;
    ASSERT_EQ(arrivals.size(), notes + 16) << "nothing of what was dropped came after the clean-up";
    EXPECT_EQ(arrivals.back().hex, "bf 78 00");
    // The clean-up goes out at the start of the cycle that took the drop in, or right after a
    // note that fell due by the drop on a frame of that cycle: every note due before that frame
    // went out (on it too, for such a note), in order, and none due after it.
    const Arrival& cleanup = arrivals[notes];
    const bool afterANoteDueByTheDrop = notes > 0 && arrivals[notes - 1].frame == cleanup.frame;
    EXPECT_TRUE(cleanup.frame % kPeriod == 0 || afterANoteDueByTheDrop)
        << "the clean-up went out at the start of a cycle, or after what was due in it";
    const double before =
        static_cast<double>(cleanup.jackUs) + (afterANoteDueByTheDrop ? kFrameUs : 0);
    std::size_t dueBefore = 0;
    while (dueBefore < dueUs.size() && dueUs[dueBefore] < before)
        ++dueBefore;
    EXPECT_EQ(notes, dueBefore) << "the notes due before the clean-up's frame, and no more";
    for (std::size_t i = 0; i < notes; ++i)
        EXPECT_EQ(arrivals[i].bytes, (std::vector<int>{0x90, 40 + static_cast<int>(i), 100}));
    // That cycle is the first to begin after the stop was handed over, or the one running then.
    EXPECT_GE(static_cast<double>(cleanup.jackUs), stopUs - 2 * kPeriod * kFrameUs);
    EXPECT_LE(static_cast<double>(cleanup.jackUs), stoppedUs + 2 * kPeriod * kFrameUs);
    EXPECT_GT(notes, 0u) << "the stop fell in the middle of what was queued";
    EXPECT_LT(notes, static_cast<std::size_t>(kNotes))
        << "the stop was handed over " << (stopUs - dueUs[0]) / 1000 << " ms after the first note";
}

TEST_F(JackSchedulingTest, WhatWasDueByAStopGoesOutBeforeTheCleanUpSentAfterIt)
{
    // A click that fell due just before the stop (handed over a lead ahead, it is still on its
    // way to the process thread), and the stop's note-off for it: the note-off must come last,
    // or the click sounds on. The three usually reach the process thread in one cycle.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int note = 30 + round;
        ASSERT_EQ(Out().SendShortAt(PackShortMessage(0x99, note, 100),
                                    Clock::now() - std::chrono::microseconds(100)),
                  0);
        Out().DropScheduled();
        ASSERT_EQ(Out().NoteOff(note, 10), 0);
        ASSERT_EQ(Out().SendShort(PackShortMessage(0x9f, 0, 0)), 0); // the round's end
        std::vector<std::string> heard;
        Arrival arrival;
        while (m_sink.NextArrival(arrival, 2000) && arrival.hex != "9f 00 00")
            heard.push_back(arrival.hex);
        char click[16], end[16];
        std::snprintf(click, sizeof click, "99 %02x 64", note);
        std::snprintf(end, sizeof end, "89 %02x 00", note);
        const std::vector<std::string> expected{click, end};
        ASSERT_EQ(heard, expected);
    }
}

TEST_F(JackSchedulingTest, TheCloseEndsANoteWhoseScheduledEndItDropped)
{
    // A note of a take that went out, and its note-off handed over for later, as playback hands
    // them a lead ahead; then the device closes, as the program does when a signal ends it.
    // The drop takes the note-off away: the close's reset must end the note itself.
    ASSERT_EQ(Out().SendShortAt(PackShortMessage(0x90, 50, 100), Clock::now()), 0);
    ASSERT_EQ(Out().SendShortAt(PackShortMessage(0x80, 50, 0), Clock::now() + std::chrono::seconds(2)),
              0);
    Arrival arrival;
    ASSERT_TRUE(m_sink.NextArrival(arrival, 3000));
    ASSERT_EQ(arrival.hex, "90 32 64");
    Out().Close();
    std::vector<std::string> heard;
    while (m_sink.NextArrival(arrival, kQuietMs))
        heard.push_back(arrival.hex);
    EXPECT_THAT(heard, ::testing::Contains("80 32 00")) << "the note sounds on";
}

TEST_F(JackSchedulingTest, OneClientListsAndSends)
{
    EXPECT_THAT(ProgramJackClients(), Optional(ElementsAre("Plinkor")));
    EXPECT_EQ(Out().NoteOn(60, 100, 1), 0);
    Arrival a;
    ASSERT_TRUE(m_sink.NextArrival(a, 3000));
    EXPECT_EQ(a.hex, "90 3c 64");
}

TEST_F(JackSchedulingTest, AServerThatWentAwayAndCameBackNeedsOnlyAReopen)
{
    SilenceLibraryReports(); // as the program does at start-up
    CStderrCapture stderrCapture;
    m_sink.Stop();
    m_server.Stop();
    // The device now behaves as a closed one: sends fail, quietly, and nothing piles up.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_NE(Out().NoteOn(60, i % 2 ? 100 : 0, 1), 0);
        EXPECT_NE(Out().SendShortAt(PackShortMessage(0x90, 60, 100), Clock::now()), 0);
    }
    Out().DropScheduled();
    Out().Close();
    const std::vector<std::string> lines = stderrCapture.Lines();
    EXPECT_LE(lines.size(), 1u) << (lines.empty() ? "" : lines.front());

    ASSERT_TRUE(m_server.Start()) << m_server.Failure();
    ASSERT_TRUE(m_sink.Start(m_server, true));
    // The built-in synth plays through the new server too: nothing of the old one is left in
    // the way of a JACK client of its.
    ASSERT_EQ(Out().Open(0), 1) << "the built-in synth, on the new server";
    ASSERT_EQ(Out().Open(m_position), 1) << "the same port, on the new server";
    EXPECT_THAT(m_messages.Texts(), IsEmpty());
    Out().NoteOn(62, 90, 3);
    Out().SendShortAt(PackShortMessage(0x92, 64, 80), Clock::now() + Out().ScheduleLead());
    std::vector<std::string> received;
    for (const Arrival& a : m_sink.Arrivals(kQuietMs))
        received.push_back(a.hex);
    EXPECT_THAT(received, ElementsAre("92 3e 5a", "92 40 50")) << "each once";
    EXPECT_THAT(ProgramJackClients(), Optional(ElementsAre("Plinkor")));
}
