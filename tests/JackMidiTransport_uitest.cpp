// The transport of the main window, on the real clock in the window's own event loop, sending
// to a JACK sink on a dummy server at 1024 frames a period: the metronome's clicks and a take's
// playback land on the frames of their exact instants, and a stop during playback lets nothing
// that was due after it reach the sink.
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/ShortMessage.h"
#include "support/JackProbe.h"
#include "support/HandoverTiming.h"
#include "support/JackServer.h"
#include "support/JackXruns.h"
#include "support/MessageRecorder.h"
#include "support/TempDir.h"
#include "support/RunUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPeriod = 1024;
// A run during which the server had an xrun, or the window's thread was held up so long that a
// message was handed over too late for the cycle of its instant, or that the command itself
// took longer than the check allows, is run again, up to this many times in all.
constexpr int kAttempts = 3;
constexpr double kFrameUs = 1e6 / 48000;
constexpr auto kPeriodTime = std::chrono::microseconds(kPeriod * 1'000'000 / 48000);
// How far a command's instant may be from where the test reads the clock.
constexpr double kCommandUs = 500;

using Arrival = CJackSink::Arrival;
// How long the sink stays quiet before all has arrived.
constexpr int kQuietMs = 500;

} // namespace

class JackTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start(m_server, true));
        m_backend = std::make_unique<CLinuxMidiBackend>();
        m_timing = std::make_unique<CHandoverTiming>(*m_backend);
        m_dlg = std::make_unique<CMainDlg>(*m_timing);
        ASSERT_TRUE(m_dlg->OnInitDialog());
        const int position = CJackSink::PositionIn(m_dlg->Session().Port());
        ASSERT_GT(position, 0) << "devices: " << m_dlg->Session().Port().DeviceCount()
                               << ", last "
                               << m_dlg->Session().Port().DeviceName(
                                      m_dlg->Session().Port().DeviceCount());
        ASSERT_EQ(m_dlg->Session().Port().Open(position), 1);
        // The voice sent at start-up, out of the way: a mark sent after it, and all up to it.
        ASSERT_EQ(m_dlg->Session().Port().NoteOn(0, 0, 16), 0);
        ASSERT_TRUE(m_sink.SkipThrough("9f 00 00")) << "the mark sent after the start-up voice";
    }
    void TearDown() override
    {
        if (m_dlg) m_dlg->OnCancel();
        m_dlg.reset();
        m_sink.Stop();
        m_server.Stop();
    }

    // A take of notes at uneven ticks, 8 initial events first; the ticks of all its events.
    std::vector<std::uint64_t> MakeTake(int notes)
    {
        m_dlg->Session().Take().Begin(m_dlg->Session().RecordSetup(), 0);
        std::vector<std::uint64_t> ticks;
        for (int i = 0; i < 8; ++i) {
            m_dlg->Session().Take().Append(0, PackShortMessage(0xB0, 7, 100));
            ticks.push_back(0);
        }
        std::uint64_t tick = 0;
        for (int i = 0; i < notes; ++i) {
            const std::uint32_t delta = 3 + static_cast<std::uint32_t>((i * 7) % 11);
            tick += delta;
            m_dlg->Session().Take().Append(
                delta, PackShortMessage(0x90, 60 + i % 12, (i & 1) ? 0 : 100));
            ticks.push_back(tick);
        }
        m_dlg->Session().Take().End();
        return ticks;
    }

    CTempDir m_dir;
    CMessageRecorder m_messages;
    CJackServer m_server{kPeriod};
    CJackSink m_sink;
    // What the sink receives while the window's event loop runs, until the clean-up after
    // playback has arrived whole (All Sound Off on channel 16 is its last message), or at most
    // ten seconds. The clean-up is handed over by a timer of the window's: waiting on the sink
    // alone would leave it to go out at the next command, before that command's first message.
    std::vector<Arrival> ArrivalsThroughCleanup()
    {
        std::vector<Arrival> all;
        Arrival arrival;
        RunUntil(
            [&] {
                while (m_sink.NextArrival(arrival, 0))
                    all.push_back(arrival);
                return !all.empty() && all.back().hex == "bf 78 00";
            },
            10000, 10);
        return all;
    }

    // What went wrong in a run through no fault of the transport's: the window's thread held
    // up, so that a message the test checks (those that match) was handed over less than a
    // period before its instant, or the command took longer than its check allows; empty when
    // nothing did.
    std::string HeldUp(double beforeUs, double afterUs,
                       const std::function<bool(std::uint32_t)>& checked) const
    {
        std::string held;
        const auto least = m_timing->LeastAhead(checked);
        if (least < kPeriodTime)
            held = "a message was handed over " +
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::microseconds>(least).count()) +
                   " us before its instant, less than a period; ";
        if (afterUs - beforeUs > kCommandUs)
            held += "the command took " + std::to_string(afterUs - beforeUs) + " us";
        return held;
    }

    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CHandoverTiming> m_timing;
    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(JackTransportTest, MetronomeClicksLandOnTheExactBeatGrid)
{
    m_dlg->Session().RecordSetup().tempo = 240;
    m_dlg->Session().RecordSetup().metroOff = 0;
    // The transport reads its clock within the record command: between these two readings.
    double before = 0, after = 0;
    std::string held;
    std::vector<double> clicks;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        m_timing->ResetTiming();
        before = JackUs(Clock::now());
        m_dlg->OnRecord();
        after = JackUs(Clock::now());
        RunUntil([] { return false; }, 12 * 250 + 120, 10);
        m_dlg->OnStop();
        clicks.clear();
        for (const Arrival& a : m_sink.Arrivals(kQuietMs))
            if (a.bytes.size() == 3 && a.bytes[0] == 0x99 && a.bytes[2] != 0)
                clicks.push_back(static_cast<double>(a.jackUs));
        // The clicks, note-ons of channel 10.
        held = HeldUp(before, after, [](std::uint32_t message) {
            return (message & 0xFF) == 0x99 && ((message >> 16) & 0xFF) != 0;
        });
        if (xruns.Count() == 0 && held.empty()) break;
    }
    ASSERT_EQ(held, "") << "the window's thread was held up in every run";
    ASSERT_GE(clicks.size(), 11u);
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        // Beat k + 1 is due (k + 1) x 250 ms after the record command.
        EXPECT_NEAR(clicks[k] - clicks[0], k * 250000.0, 2 * kFrameUs) << "beat " << k + 1;
        EXPECT_GE(clicks[k] - (k + 1) * 250000.0, before - 2 * kFrameUs) << "beat " << k + 1;
        EXPECT_LE(clicks[k] - (k + 1) * 250000.0, after + 2 * kFrameUs) << "beat " << k + 1;
    }
}

TEST_F(JackTransportTest, PlaybackEventsLandOnTheFramesOfTheirTicks)
{
    m_dlg->Session().RecordSetup().tempo = 120;
    const std::vector<std::uint64_t> ticks = MakeTake(120);
    const double usPerTick = 60e6 / (m_dlg->Session().RecordSetup().resolution *
                                     m_dlg->Session().RecordSetup().tempo);
    // The take starts a lead after the play command, so that even its first events, due at
    // tick 0, land on their frames.
    const double lead =
        std::chrono::duration<double, std::micro>(m_dlg->Session().Port().ScheduleLead())
            .count();
    // The take starts a lead after the transport reads its clock within the play command.
    double before = 0, after = 0;
    std::string held;
    std::vector<Arrival> arrivals;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        m_timing->ResetTiming();
        before = JackUs(Clock::now()) + lead;
        m_dlg->OnPlay();
        after = JackUs(Clock::now()) + lead;
        RunUntil([this] { return m_dlg->GetTransportMode() == 0; }, 30000, 10);
        arrivals = ArrivalsThroughCleanup();
        // The take's events; the clean-up is not checked here.
        held = HeldUp(before, after, [](std::uint32_t message) {
            return ((message >> 8) & 0xFF) != 0x78;
        });
        if (xruns.Count() == 0 && held.empty()) break;
    }
    ASSERT_EQ(held, "") << "the window's thread was held up in every run";
    ASSERT_GE(arrivals.size(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double ideal = static_cast<double>(ticks[i]) * usPerTick;
        EXPECT_NEAR(static_cast<double>(arrivals[i].jackUs - arrivals[0].jackUs), ideal,
                    2 * kFrameUs)
            << "event " << i;
        EXPECT_GE(static_cast<double>(arrivals[i].jackUs) - ideal, before - 2 * kFrameUs)
            << "event " << i;
        EXPECT_LE(static_cast<double>(arrivals[i].jackUs) - ideal, after + 2 * kFrameUs)
            << "event " << i;
    }
}

TEST_F(JackTransportTest, AStopDuringPlaybackLetsNothingDueAfterItThrough)
{
    m_dlg->Session().RecordSetup().tempo = 120;
    const std::vector<std::uint64_t> ticks = MakeTake(400);
    // The transport reads its clock within the stop command: between these two readings.
    double stop = 0, stopped = 0;
    std::string held;
    std::vector<Arrival> arrivals;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        m_timing->ResetTiming();
        m_dlg->OnPlay();
        RunUntil([] { return false; }, 1000, 10);
        stop = JackUs(Clock::now());
        m_dlg->OnStop();
        stopped = JackUs(Clock::now());
        arrivals = ArrivalsThroughCleanup();
        // The clean-up.
        held = HeldUp(stop, stopped, [](std::uint32_t message) {
            return ((message >> 8) & 0xFF) == 0x78;
        });
        if (xruns.Count() == 0 && held.empty()) break;
    }
    ASSERT_EQ(held, "") << "the window's thread was held up in every run";

    // What was due before the stop went out; then only the clean-up, All Sound Off on every
    // channel, and nothing after it.
    std::size_t notes = 0;
    while (notes < arrivals.size() && arrivals[notes].bytes.size() == 3 &&
           arrivals[notes].bytes[1] != 0x78)
        ++notes;
    EXPECT_GT(notes, 25u) << "about a second of the take";
    // A cycle writes what falls due within it at its start: what the cycle running at the stop
    // had written goes out, nothing of a cycle that began after it.
    for (std::size_t i = 0; i < notes; ++i)
        EXPECT_LE(static_cast<double>(arrivals[i].jackUs) -
                      static_cast<double>(arrivals[i].frame % kPeriod) * kFrameUs,
                  stopped + 2 * kFrameUs)
            << "message " << i << " went out in a cycle that began after the stop";
    ASSERT_EQ(arrivals.size(), notes + 16);
    for (std::size_t i = notes; i < arrivals.size(); ++i) {
        EXPECT_EQ(arrivals[i].bytes[0], 0xB0 + static_cast<int>(i - notes));
        EXPECT_EQ(arrivals[i].bytes[1], 0x78);
        // 100 ms after the stop.
        EXPECT_GE(static_cast<double>(arrivals[i].jackUs) - 100000.0, stop - 2000);
        EXPECT_LE(static_cast<double>(arrivals[i].jackUs) - 100000.0, stopped + 2000);
    }
}
