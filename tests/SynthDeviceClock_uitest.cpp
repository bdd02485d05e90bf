// The transport on JACK's clock with the built-in synthesizer as the device, rendered in the
// program's JACK client: on a synchronous dummy server at 48 kHz whose clock keeps the
// machine's pace and on one whose clock runs 2 % slow (as a sound card's crystal may), at
// 120 bpm the metronome's clicks reach the synth exactly 24,000 frames apart, and every event
// of a take on the frame its tick gives, counted from the take's first event. Checked where the
// rendering hands each note to FluidSynth, on the samples it has rendered by then (its frames),
// never on the machine's clock; and the clicks in the audio the synth plays into JACK, taken
// by a client of the test's own.
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/ShortMessage.h"
#include "support/JackCapture.h"
#include "support/JackServer.h"
#include "support/JackXruns.h"
#include "support/MessageRecorder.h"
#include "support/RunUntil.h"
#include "support/SynthCallLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

extern "C" void PlinkorSetJackClockPace(double pace);

namespace {

constexpr double kRate = 48000;
// A run during which the server had an xrun is run again, up to this many times in all.
constexpr int kAttempts = 3;

struct ServerCase {
    const char* name;
    int period;
    double pace; // JACK's clock against the machine's
};

const ServerCase kCases[] = {
    {"Period256", 256, 1.0},
    {"Period1024", 1024, 1.0},
    {"Period256Slow", 256, 0.98},
    {"Period1024Slow", 1024, 0.98},
};

std::vector<SynthCall> NoteOns(const std::vector<SynthCall>& calls)
{
    std::vector<SynthCall> ons;
    for (const SynthCall& call : calls)
        if (call.on) ons.push_back(call);
    return ons;
}

} // namespace

class SynthDeviceClockTest : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override
    {
        PlinkorSetJackClockPace(1.0);
        m_server = std::make_unique<CJackServer>(GetParam().period);
        m_server->SetSynchronous(true);
        m_server->SetClockPace(GetParam().pace);
        ASSERT_TRUE(m_server->Start()) << m_server->Failure();
        CLinuxMidiBackend::Options options = CLinuxMidiBackend::DefaultOptions();
        options.alsa = false;
        m_backend = std::make_unique<CLinuxMidiBackend>(options);
        m_dlg = std::make_unique<CMainDlg>(*m_backend);
        ASSERT_TRUE(m_dlg->OnInitDialog());
        CMidiOut& port = m_dlg->Session().Port();
        ASSERT_EQ(port.DeviceName(1), CLinuxMidiBackend::kSynthName);
        ASSERT_EQ(port.Open(1), 1);
        ASSERT_TRUE(m_capture.Start());
        ASSERT_EQ(jack_connect(m_capture.Client(), "Plinkor:left", CCapture::kPortName), 0);
        RunUntil([] { return false; }, 300, 10);
    }
    void TearDown() override
    {
        if (m_dlg) m_dlg->OnCancel();
        m_dlg.reset();
        m_backend.reset();
        if (m_server) m_server->Stop();
        PlinkorSetJackClockPace(1.0);
    }

    CTempDir m_dir;
    CMessageRecorder m_messages;
    std::unique_ptr<CJackServer> m_server;
    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CMainDlg> m_dlg;
    CCapture m_capture{static_cast<std::size_t>(kRate) * 40};
};

TEST_P(SynthDeviceClockTest, MetronomeClicksAreExactly24000FramesApart)
{
    m_dlg->Session().RecordSetup().tempo = 120;
    m_dlg->Session().RecordSetup().metroOff = 0;
    std::vector<SynthCall> clicks;
    std::vector<long long> heard;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        const std::size_t mark = SynthCallMark();
        // Where the capture stands against the synth's samples: what the synth renders in a
        // cycle reaches the capture in that cycle, on the same frames.
        const long long captured = m_capture.FirstFrame() + static_cast<long long>(m_capture.Kept());
        const long long rendered = SynthSamplesRendered();
        m_dlg->OnRecord();
        RunUntil([] { return false; }, 8 * 500 + 200, 10);
        m_dlg->OnStop();
        RunUntil([] { return false; }, 300, 10);
        clicks = NoteOns(SynthCallsSince(mark));
        // Each click's sound in the capture: the first sound from its frame on (the synth
        // starts a note at the start of its next block of 64 samples).
        heard.clear();
        for (const SynthCall& click : clicks)
            heard.push_back(m_capture.FirstSoundFrom(captured + (click.sample - rendered) - 64));
        if (xruns.Count() == 0) break;
    }
    ASSERT_GE(clicks.size(), 7u);
    for (std::size_t k = 1; k < clicks.size(); ++k)
        EXPECT_EQ(clicks[k].sample - clicks[k - 1].sample, 24000) << "beat " << k + 1;
    // 24,000 frames are whole blocks of the synth: the sounds of like clicks (a bar's first
    // is a click of its own, whose sound starts otherwise) start as far apart as their beats,
    // in the same sample of the synth's block; where the sound first rises above silence
    // moves by a few frames with the previous click's reverb still sounding under it.
    std::size_t compared = 0;
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        ASSERT_GE(heard[k], 0) << "beat " << k + 1 << " was heard";
        for (std::size_t j = k; j-- > 0;)
            if (clicks[j].key == clicks[k].key && clicks[j].velocity == clicks[k].velocity) {
                EXPECT_NEAR(static_cast<double>(heard[k] - heard[j]),
                            24000.0 * static_cast<double>(k - j), 8.0)
                    << "beat " << k + 1 << " as heard, against beat " << j + 1;
                ++compared;
                break;
            }
    }
    EXPECT_GE(compared, 4u);
}

TEST_P(SynthDeviceClockTest, ATakePlaysBackOnTheFramesOfItsTicks)
{
    RecordSettings& settings = m_dlg->Session().RecordSetup();
    settings.tempo = 120;
    CRecordBuffer& take = m_dlg->Session().Take();
    take.Begin(settings, 0);
    // The initial events at tick 0, then notes at uneven ticks, some on the same tick.
    struct Expected {
        std::uint64_t tick;
        bool on;
        int key;
    };
    std::vector<Expected> expected;
    for (int i = 0; i < 4; ++i)
        take.Append(0, PackShortMessage(0xB0, 7, 100));
    std::uint64_t tick = 0;
    for (int i = 0; i < 150; ++i) {
        const std::uint32_t delta = (i % 6 == 5) ? 0 : 1 + static_cast<std::uint32_t>((i * 7) % 13);
        tick += delta;
        const int note = 60 + i % 12, velocity = (i & 1) ? 0 : 100;
        take.Append(delta, PackShortMessage(0x90, note, velocity));
        expected.push_back({tick, velocity != 0, note});
    }
    take.End();
    const double framesPerTick = kRate * 60.0 / (settings.resolution * settings.tempo);

    std::vector<SynthCall> calls;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        CJackXruns xruns;
        const std::size_t mark = SynthCallMark();
        m_dlg->OnPlay();
        RunUntil([this] { return m_dlg->Session().Mode() == 0; }, 30000, 10);
        RunUntil([] { return false; }, 300, 10);
        calls = SynthCallsSince(mark);
        if (xruns.Count() == 0) break;
    }
    // Every note event, in order (the clean-up's note-offs may follow).
    ASSERT_GE(calls.size(), expected.size());
    std::vector<double> errorsMs;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].on, expected[i].on);
        EXPECT_EQ(calls[i].key, expected[i].key);
        EXPECT_EQ(calls[i].channel, 0);
        const double ideal = static_cast<double>(expected[i].tick - expected[0].tick) * framesPerTick;
        const double frames = static_cast<double>(calls[i].sample - calls[0].sample);
        errorsMs.push_back(std::abs(frames - ideal) * 1000 / kRate);
        EXPECT_LE(errorsMs.back(), 0.05) << "at tick " << expected[i].tick;
    }
    std::sort(errorsMs.begin(), errorsMs.end());
    EXPECT_LE(errorsMs[errorsMs.size() / 2], 0.02) << "median";
}

INSTANTIATE_TEST_SUITE_P(Servers, SynthDeviceClockTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ServerCase>& info) {
                             return std::string(info.param.name);
                         });
