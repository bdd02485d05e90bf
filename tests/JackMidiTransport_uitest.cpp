// The transport of the main window, on the real clock in the window's own event loop, sending
// to a JACK sink on a dummy server at 1024 frames a period: the metronome's clicks and a take's
// playback land on the frames of their exact instants on the server's timeline, counted from the
// command, and a stop during playback lets nothing that was due after it reach the sink.
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/ShortMessage.h"
#include "support/JackServer.h"
#include "support/JackXruns.h"
#include "support/MessageRecorder.h"
#include "support/SinkDevice.h"
#include "support/TempDir.h"
#include "support/RunUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>


namespace {

constexpr int kPeriod = 1024;
// A run during which the server had an xrun is run again, up to this many times in all.
constexpr int kAttempts = 3;
constexpr double kRate = 48000;
// Half a millisecond in frames.
constexpr double kHalfMsFrames = kRate / 2000;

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
        m_dlg = std::make_unique<CMainDlg>(*m_backend);
        ASSERT_TRUE(m_dlg->OnInitDialog());
        ASSERT_TRUE(OpenSinkAsDevice(m_dlg->Session().Port()));
        m_sink.Arrivals(300); // the voice sent at start-up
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
    // The frame now on the server's timeline, as the transport's clock reads it.
    double FrameNow()
    {
        CMidiBackend::DeviceTime time;
        EXPECT_TRUE(m_dlg->Session().Port().ReadDeviceTime(time));
        return static_cast<double>(time.ns) * kRate / 1e9;
    }

    CJackServer m_server{kPeriod};
    CJackSink m_sink;
    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_F(JackTransportTest, MetronomeClicksLandOnTheExactBeatGrid)
{
    m_dlg->Session().RecordSetup().tempo = 240;
    m_dlg->Session().RecordSetup().metroOff = 0;
    double start = 0;
    std::vector<double> clicks;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        start = FrameNow();
        m_dlg->OnRecord();
        RunUntil([] { return false; }, 12 * 250 + 120, 10);
        m_dlg->OnStop();
        clicks.clear();
        for (const Arrival& a : m_sink.Arrivals(kQuietMs))
            if (a.bytes.size() == 3 && a.bytes[0] == 0x99 && a.bytes[2] != 0)
                clicks.push_back(static_cast<double>(a.frame));
        if (xruns.Count() == 0) break;
    }
    ASSERT_GE(clicks.size(), 11u);
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        // Beat k + 1 is due (k + 1) x 250 ms, 12,000 frames, after the record command.
        EXPECT_EQ(clicks[k] - clicks[0], k * 12000.0) << "beat " << k + 1;
        EXPECT_NEAR(clicks[k] - start, (k + 1) * 12000.0, kHalfMsFrames) << "beat " << k + 1;
    }
}

TEST_F(JackTransportTest, PlaybackEventsLandOnTheFramesOfTheirTicks)
{
    m_dlg->Session().RecordSetup().tempo = 120;
    const std::vector<std::uint64_t> ticks = MakeTake(120);
    const double framesPerTick = kRate * 60 / (m_dlg->Session().RecordSetup().resolution *
                                               m_dlg->Session().RecordSetup().tempo);
    // The take starts a lead after the play command, so that even its first events, due at
    // tick 0, land on their frames.
    const double lead =
        std::chrono::duration<double>(m_dlg->Session().Port().ScheduleLead()).count() * kRate;
    double start = 0;
    std::vector<Arrival> arrivals;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        start = FrameNow() + lead;
        m_dlg->OnPlay();
        RunUntil([this] { return m_dlg->GetTransportMode() == 0; }, 30000, 10);
        // The take's events; not the clean-up (All Sound Off), which a run again sends first.
        arrivals.clear();
        for (const Arrival& a : m_sink.Arrivals(kQuietMs))
            if (a.bytes.size() != 3 || a.bytes[1] != 0x78) arrivals.push_back(a);
        if (xruns.Count() == 0) break;
    }
    ASSERT_GE(arrivals.size(), ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double ideal = static_cast<double>(ticks[i]) * framesPerTick;
        EXPECT_NEAR(static_cast<double>(arrivals[i].frame - arrivals[0].frame), ideal, 1)
            << "event " << i;
        EXPECT_NEAR(static_cast<double>(arrivals[i].frame) - start, ideal, kHalfMsFrames)
            << "event " << i;
    }
}

TEST_F(JackTransportTest, AStopDuringPlaybackLetsNothingDueAfterItThrough)
{
    m_dlg->Session().RecordSetup().tempo = 120;
    const std::vector<std::uint64_t> ticks = MakeTake(400);
    double stop = 0;
    std::vector<Arrival> arrivals;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        m_dlg->OnPlay();
        RunUntil([] { return false; }, 1000, 10);
        stop = FrameNow();
        m_dlg->OnStop();
        RunUntil([] { return false; }, 400, 10);
        arrivals = m_sink.Arrivals(kQuietMs);
        if (xruns.Count() == 0) break;
    }

    // What was due before the stop went out; then only the clean-up, All Sound Off on every
    // channel, and nothing after it. The cycle under way at the stop has written its frames
    // already: the stop reaches from the next cycle on, at most a period after the stop.
    std::size_t notes = 0;
    while (notes < arrivals.size() && arrivals[notes].bytes.size() == 3 &&
           arrivals[notes].bytes[1] != 0x78)
        ++notes;
    EXPECT_GT(notes, 25u) << "about a second of the take";
    for (std::size_t i = 0; i < notes; ++i)
        EXPECT_LE(static_cast<double>(arrivals[i].frame), stop + kPeriod)
            << "message " << i << " came after the stop";
    ASSERT_EQ(arrivals.size(), notes + 16);
    for (std::size_t i = notes; i < arrivals.size(); ++i) {
        EXPECT_EQ(arrivals[i].bytes[0], 0xB0 + static_cast<int>(i - notes));
        EXPECT_EQ(arrivals[i].bytes[1], 0x78);
        EXPECT_NEAR(static_cast<double>(arrivals[i].frame) - stop, 0.1 * kRate, 2e-3 * kRate)
            << "100 ms after the stop";
    }
}
