// The transport on JACK's clock: with a JACK port as the device, the main window's metronome
// and playback go by the server's frames, on a synchronous dummy server at 48 kHz with a clock
// that keeps the machine's pace and with one that runs slow (as a sound card's crystal may):
// at 120 bpm every click is exactly 24,000 frames after the one before, and every event of a
// take lands on the frame its tick gives, counted from the take's first event. Checked on the
// frames the sink receives them on, never on the machine's clock.
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/ShortMessage.h"
#include "support/JackServer.h"
#include "support/JackXruns.h"
#include "support/MessageRecorder.h"
#include "support/RunUntil.h"
#include "support/SinkDevice.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" void PlinkorSetJackClockPace(double pace);

namespace {

constexpr double kRate = 48000;
// A run during which the server had an xrun is run again, up to this many times in all.
constexpr int kAttempts = 3;
constexpr int kQuietMs = 500;

using Arrival = CJackSink::Arrival;

struct ServerCase {
    const char* name;
    int period;
    int dummyWait; // the dummy driver's -w, 0 for none
    double pace;   // JACK's clock against the machine's
};

const ServerCase kCases[] = {
    {"Period256", 256, 0, 1.0},
    {"Period1024", 1024, 0, 1.0},
    {"Period256Wait5400", 256, 5400, 1.0},
    {"Period256Slow", 256, 0, 0.98},
    {"Period1024Slow", 1024, 0, 0.98},
};

} // namespace

class JackDeviceClockTest : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override
    {
        PlinkorSetJackClockPace(1.0);
        m_server = std::make_unique<CJackServer>(GetParam().period);
        m_server->SetSynchronous(true);
        m_server->SetDummyWait(GetParam().dummyWait);
        m_server->SetClockPace(GetParam().pace);
        ASSERT_TRUE(m_server->Start()) << m_server->Failure();
        ASSERT_TRUE(m_sink.Start(*m_server, true));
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
        m_backend.reset();
        m_sink.Stop();
        if (m_server) m_server->Stop();
        PlinkorSetJackClockPace(1.0);
    }

    CTempDir m_dir;
    CMessageRecorder m_messages;
    std::unique_ptr<CJackServer> m_server;
    CJackSink m_sink;
    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CMainDlg> m_dlg;
};

TEST_P(JackDeviceClockTest, MetronomeClicksAreExactly24000FramesApart)
{
    m_dlg->Session().RecordSetup().tempo = 120;
    m_dlg->Session().RecordSetup().metroOff = 0;
    std::vector<long long> clicks;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        m_dlg->OnRecord();
        RunUntil([] { return false; }, 8 * 500 + 200, 10);
        m_dlg->OnStop();
        clicks.clear();
        for (const Arrival& a : m_sink.Arrivals(kQuietMs))
            if (a.bytes.size() == 3 && (a.bytes[0] & 0xF0) == 0x90 && a.bytes[2] != 0)
                clicks.push_back(a.frame);
        if (xruns.Count() == 0) break;
    }
    ASSERT_GE(clicks.size(), 7u);
    for (std::size_t k = 1; k < clicks.size(); ++k)
        EXPECT_EQ(clicks[k] - clicks[k - 1], 24000) << "beat " << k + 1;
}

TEST_P(JackDeviceClockTest, ATakePlaysBackOnTheFramesOfItsTicks)
{
    RecordSettings& settings = m_dlg->Session().RecordSetup();
    settings.tempo = 120;
    CRecordBuffer& take = m_dlg->Session().Take();
    take.Begin(settings, 0);
    // The initial events at tick 0, then notes at uneven ticks, some on the same tick.
    std::vector<std::uint64_t> ticks;
    std::vector<std::string> sent;
    for (int i = 0; i < 4; ++i) {
        take.Append(0, PackShortMessage(0xB0, 7, 100));
        ticks.push_back(0);
        sent.emplace_back("b0 07 64");
    }
    std::uint64_t tick = 0;
    for (int i = 0; i < 150; ++i) {
        const std::uint32_t delta = (i % 6 == 5) ? 0 : 1 + static_cast<std::uint32_t>((i * 7) % 13);
        tick += delta;
        const int note = 60 + i % 12, velocity = (i & 1) ? 0 : 100;
        take.Append(delta, PackShortMessage(0x90, note, velocity));
        ticks.push_back(tick);
        char hex[16];
        std::snprintf(hex, sizeof hex, "90 %02x %02x", note, velocity);
        sent.emplace_back(hex);
    }
    take.End();
    const double framesPerTick = kRate * 60.0 / (settings.resolution * settings.tempo);

    std::vector<Arrival> arrivals;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        m_dlg->OnPlay();
        RunUntil([this] { return m_dlg->Session().Mode() == 0; }, 30000, 10);
        RunUntil([] { return false; }, 300, 10); // the clean-up, 100 ms after the last event
        arrivals = m_sink.Arrivals(kQuietMs);
        if (xruns.Count() == 0) break;
    }
    // Every event, in order, then the clean-up (All Sound Off on every channel).
    ASSERT_EQ(arrivals.size(), ticks.size() + 16);
    std::vector<double> errorsMs;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_EQ(arrivals[i].hex, sent[i]) << "event " << i;
        const double ideal = static_cast<double>(ticks[i]) * framesPerTick;
        const double frames = static_cast<double>(arrivals[i].frame - arrivals[0].frame);
        errorsMs.push_back(std::abs(frames - ideal) * 1000 / kRate);
        EXPECT_LE(errorsMs.back(), 0.05) << "event " << i << " at tick " << ticks[i];
    }
    std::sort(errorsMs.begin(), errorsMs.end());
    EXPECT_LE(errorsMs[errorsMs.size() / 2], 0.02) << "median";
}

INSTANTIATE_TEST_SUITE_P(Servers, JackDeviceClockTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ServerCase>& info) {
                             return std::string(info.param.name);
                         });
