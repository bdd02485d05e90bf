// The MIDI input with the built-in synthesizer as the device, on a real JACK server: a source
// client plays into Plinkor:in, the synth renders in the program's own client and plays into
// the server, where a client of the test's own takes its audio. A note is played in the cycle
// it came in, on the frame it came in on: its sound starts within the synth's block of 64
// samples; on the panel's channel, shifted; a note ends with the note it started, and all notes
// off, the window's closing and a change of device end what the input holds. A take records the
// input's notes at the frames they came in, on JACK's clock however the machine's runs.
#include "app/InputLink.h"
#include "app/MainDlg.h"
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiInput.h"
#include "record/SmfWriter.h"
#include "support/ChildProcess.h"
#include "support/JackCapture.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/InputTake.h"
#include "support/JackSource.h"
#include "support/JackXruns.h"
#include "support/MessageRecorder.h"
#include "support/RunUntil.h"
#include "support/SynthCallLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <memory>
#include <thread>

extern "C" void PlinkorSetJackClockPace(double pace);

namespace {

constexpr double kRate = 48000;

CLinuxMidiBackend::Options SynthAndJack()
{
    CLinuxMidiBackend::Options options = CLinuxMidiBackend::DefaultOptions();
    options.alsa = false;
    return options;
}

// The program as MainApp runs it: the back end, the window started (on the synth, the
// settings' device), the input bound to it.
struct CRunningProgram {
    CRunningProgram() : dlg(backend), link(backend.Input(), dlg)
    {
        dlg.OnInitDialog();
        link.Start();
    }
    ~CRunningProgram()
    {
        if (!closed) Close();
    }
    void Close()
    {
        dlg.OnCancel();
        link.Close();
        closed = true;
    }
    CLinuxMidiBackend backend{SynthAndJack()};
    CMainDlg dlg;
    CInputLink link;
    bool closed = false;
};

// Waits, keeping the window's events going, until the synth has been handed a call of the kind
// after mark, or a second has passed; the first such call.
bool AwaitCall(std::size_t mark, bool on, int key, SynthCall& found)
{
    bool seen = false;
    RunUntil(
        [&] {
            for (const SynthCall& call : SynthCallsSince(mark))
                if (call.on == on && call.key == key) {
                    found = call;
                    seen = true;
                    return true;
                }
            return false;
        },
        1000, 5);
    return seen;
}

} // namespace

class SynthInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlinkorSetJackClockPace(1.0);
        m_server.SetSynchronous(true);
        m_server.SetClockPace(Pace());
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_source.Open());
        WriteFile(m_dir.File("Plinkor.ini"), "[General]\nDevice=0\n");
    }
    void TearDown() override
    {
        m_source.Close();
        m_server.Stop();
        PlinkorSetJackClockPace(1.0);
    }
    virtual double Pace() const { return 1.0; }
    // Whether the last frames kept are silent.
    bool Quiet(long long frames) const
    {
        const long long end = m_capture.FirstFrame() + static_cast<long long>(m_capture.Kept());
        const long long sound = m_capture.FirstSoundFrom(end - frames);
        return m_capture.Kept() >= static_cast<std::size_t>(frames) && sound < 0;
    }
    // The program on the synth, the source connected to its input, the capture to its left.
    void Start(CRunningProgram& program)
    {
        ASSERT_FALSE(program.dlg.EndRequested());
        ASSERT_TRUE(m_source.ConnectTo("Plinkor:in"));
        ASSERT_TRUE(m_capture.Start());
        ASSERT_EQ(jack_connect(m_capture.Client(), "Plinkor:left", CCapture::kPortName), 0);
        RunUntil([] { return false; }, 300, 10);
    }

    CTempDir m_dir;
    CMessageRecorder m_messages;
    CJackServer m_server{256};
    CJackSource m_source;
    CCapture m_capture{static_cast<std::size_t>(kRate) * 30};
};

TEST_F(SynthInputTest, ANoteSoundsWithinOneBlockOfItsFrameOnThePanelsChannelShifted)
{
    CRunningProgram program;
    Start(program);
    // The drum channel: a stick's sound starts at full strength on its first sample, where a
    // piano's rises out of silence over hundreds.
    program.dlg.Session().ChooseChannel(10);
    program.dlg.Session().SetKeyShift(5);
    program.dlg.Session().SetReverb(0);
    program.dlg.Session().SetChorus(0);
    RunUntil([] { return false; }, 100, 10);
    // One note a time, at offsets that walk through the period; the window is kept busy
    // meanwhile, as a window that draws is.
    int sent = 0, measured = 0;
    for (const std::uint32_t offset : {0u, 1u, 37u, 63u, 64u, 100u, 131u, 200u, 255u}) {
        SCOPED_TRACE(offset);
        ++sent;
        // The last note's reverb (the SoundFont's instruments send some of their own) has died
        // away: silence, so that the note's first sample is its sound's start.
        ASSERT_TRUE(RunUntil([this] { return Quiet(4096); }, 5000, 10)) << "silence";
        const std::size_t mark = SynthCallMark();
        const long long start = m_source.SendInOneCycle({{offset, {0x90, 26, 110}}});
        ASSERT_GE(start, 0);
        const long long arrival = start + offset;
        SynthCall on;
        ASSERT_TRUE(AwaitCall(mark, true, 31, on)) << "the note reached the synth, shifted";
        EXPECT_EQ(on.channel, 9);
        EXPECT_EQ(on.velocity, 110);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ASSERT_GE(m_source.SendInOneCycle({{0, {0xB0, 120, 0}}, {1, {0x80, 26, 0}}}), 0);
        SynthCall off;
        ASSERT_TRUE(AwaitCall(mark, false, 31, off)) << "the note ended";
        RunUntil([] { return false; }, 80, 10);
        // A cycle of the capture's skipped on a loaded machine loses what it would have kept.
        if (!m_capture.Ran(arrival - 1024, 2048)) continue;
        ++measured;
        const long long heard = m_capture.FirstSoundFrom(arrival - 256);
        ASSERT_GE(heard, 0) << "the note was heard";
        EXPECT_GE(heard, arrival);
        // The synth starts the note at the start of its next block of 64 samples; the stick's
        // first few samples lie under the silence's threshold.
        EXPECT_LT(heard, arrival + 64 + 8) << "within the synth's block of its frame";
    }
    EXPECT_GE(measured, sent / 2) << "the capture kept too few of the notes";
    program.Close();
}

TEST_F(SynthInputTest, ANoteEndsWithItsOwnNoteAndWhatTheInputHoldsEnds)
{
    CRunningProgram program;
    Start(program);
    CSession& session = program.dlg.Session();
    session.SetKeyShift(2);
    RunUntil([] { return false; }, 50, 10);
    SynthCall call;

    // The shift changes while a note is held: its note-off ends the note it started.
    std::size_t mark = SynthCallMark();
    ASSERT_GE(m_source.SendInOneCycle({{5, {0x90, 60, 100}}}), 0);
    ASSERT_TRUE(AwaitCall(mark, true, 62, call));
    session.SetKeyShift(-3);
    RunUntil([] { return false; }, 50, 10);
    mark = SynthCallMark();
    ASSERT_GE(m_source.SendInOneCycle({{5, {0x80, 60, 0}}}), 0);
    EXPECT_TRUE(AwaitCall(mark, false, 62, call)) << "the note it started ends";

    // All notes off ends what the input holds.
    mark = SynthCallMark();
    ASSERT_GE(m_source.SendInOneCycle({{9, {0x90, 70, 100}}}), 0);
    ASSERT_TRUE(AwaitCall(mark, true, 67, call));
    program.dlg.OnAllNotesOff();
    EXPECT_TRUE(AwaitCall(mark, false, 67, call)) << "all notes off";

    // Closing ends what the input holds, on the synth, before it goes.
    mark = SynthCallMark();
    ASSERT_GE(m_source.SendInOneCycle({{9, {0x90, 72, 100}}}), 0);
    ASSERT_TRUE(AwaitCall(mark, true, 69, call));
    program.Close();
    bool ended = false;
    for (const SynthCall& c : SynthCallsSince(mark))
        ended = ended || (!c.on && c.key == 69);
    EXPECT_TRUE(ended) << "closing";
}

TEST_F(SynthInputTest, ADeviceChangeEndsWhatTheInputHolds)
{
    CJackSink sink;
    ASSERT_TRUE(sink.Start(m_server, true));
    CRunningProgram program;
    Start(program);
    SynthCall call;
    const std::size_t mark = SynthCallMark();
    ASSERT_GE(m_source.SendInOneCycle({{9, {0x90, 60, 100}}}), 0);
    ASSERT_TRUE(AwaitCall(mark, true, 60, call));
    const int position = CJackSink::PositionIn(program.dlg.Session().Port());
    ASSERT_GT(position, 0);
    program.dlg.Session().ChooseDevice(position);
    RunUntil([] { return false; }, 200, 10);
    // The synth went with its sound; the note the input held is over, so its note-off, when it
    // comes, has nothing to end on the new device.
    EXPECT_FALSE(JackServerHasPort("Plinkor:left"));
    sink.Arrivals(300);
    ASSERT_GE(m_source.SendInOneCycle({{9, {0x80, 60, 0}}, {20, {0x90, 61, 100}}}), 0);
    std::vector<std::string> hex;
    for (const CJackSink::Arrival& a : sink.Arrivals(300))
        hex.push_back(a.hex);
    EXPECT_EQ(hex, std::vector<std::string>{"90 3d 64"});
    program.Close();
    sink.Stop();
}

// JACK's clock 2 % slow against the machine's, as a slow sound card's.
class SynthInputSlowClockTest : public SynthInputTest {
protected:
    double Pace() const override { return 0.98; }
};

TEST_F(SynthInputSlowClockTest, ATakeRecordsTheInputsNotesAtTheFramesTheyCameIn)
{
    // 480 beats a minute, 120 ticks a beat: 960 ticks a second, a tick 50 frames.
    WriteFile(m_dir.File("Plinkor.ini"), "[General]\nDevice=0\n[Record]\nTemp=480\nMetroOff=1\n");
    CRunningProgram program;
    Start(program);
    program.dlg.OnRecord();
    ASSERT_TRUE(RunUntil([&] { return program.dlg.Take().Recorded(); }, 5000));
    RunUntil([] { return false; }, 100);
    const std::vector<long long> sentFrames = SendInputBursts(m_source);
    program.dlg.OnStop();
    ExpectTakeAtInputFrames(program.dlg.Take(), m_dir.File("take.mid"), sentFrames);
    program.Close();
}
