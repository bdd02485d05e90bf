// The MIDI input against a real JACK server: a source client of the test's own plays into
// Plinkor:in, the project's sink listens on the device the program plays to.
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiInput.h"
#include "midi/MidiOut.h"
#include "midi/ShortMessage.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/JackSource.h"
#include "support/JackXruns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <thread>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

namespace {

using Arrival = CJackSink::Arrival;
constexpr int kQuietMs = 400;
constexpr const char* kInput = "Plinkor:in";

// JACK and the built-in synthesizer (listed first, at position 1).
CLinuxMidiBackend::Options JackOnly()
{
    CLinuxMidiBackend::Options options = CLinuxMidiBackend::DefaultOptions();
    options.alsa = false;
    return options;
}

std::vector<std::string> Hex(const std::vector<Arrival>& arrivals)
{
    std::vector<std::string> lines;
    for (const Arrival& a : arrivals)
        lines.push_back(a.hex);
    return lines;
}

} // namespace

class JackMidiInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start(m_server, true)) << "the JACK MIDI sink did not start";
        m_backend = std::make_unique<CLinuxMidiBackend>(JackOnly());
        m_out = std::make_unique<CMidiOut>(*m_backend);
        m_out->CountDevices();
        m_out->ListDevices();
        const int position = CJackSink::PositionIn(*m_out);
        ASSERT_GT(position, 0);
        ASSERT_EQ(m_out->Open(position), 1);
        ASSERT_TRUE(Input().Open());
        Input().SetVoice(3, 5);
        ASSERT_TRUE(m_source.Open());
        ASSERT_TRUE(m_source.ConnectTo(kInput));
        m_sink.Arrivals(kQuietMs); // what opening the device sent
    }
    void TearDown() override
    {
        m_source.Close();
        if (m_out) m_out->Close();
        m_out.reset();
        m_backend.reset();
        m_sink.Stop();
        m_server.Stop();
    }
    CMidiInput& Input() { return m_backend->Input(); }

    // Everything that waits for the window, taken as the window takes it.
    std::vector<MidiInputMessage> Drain()
    {
        std::vector<MidiInputMessage> all;
        MidiInputMessage batch[512];
        for (std::size_t got; (got = Input().Take(batch, std::size(batch))) > 0;)
            all.insert(all.end(), batch, batch + got);
        return all;
    }

    CJackServer m_server{256};
    CJackSink m_sink;
    std::unique_ptr<CLinuxMidiBackend> m_backend;
    std::unique_ptr<CMidiOut> m_out;
    CJackSource m_source;
};

TEST_F(JackMidiInputTest, NotesGoOutInTheSameCycleAtTheSameFrameOnThePanelsVoice)
{
    // A run during which the server had an xrun is run again, up to three times in all.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Drain();
        CJackXruns xruns;
        const long long start = m_source.SendInOneCycle({{0, {0x90, 60, 100}},
                                                         {17, {0xE0, 0x00, 0x50}},
                                                         {17, {0xB0, 64, 127}},
                                                         {201, {0x80, 60, 33}},
                                                         {255, {0xB0, 64, 0}}});
        ASSERT_GE(start, 0);
        const std::vector<Arrival> arrivals = m_sink.Arrivals(kQuietMs);
        const long long offsets[] = {0, 17, 17, 201, 255};
        bool landed = arrivals.size() == 5;
        for (std::size_t i = 0; landed && i < arrivals.size(); ++i)
            landed = arrivals[i].frame == start + offsets[i];
        // A server that ran late may have skipped a client's cycle: that run is run again.
        if (!landed && xruns.Count() > 0) continue;
        ASSERT_THAT(Hex(arrivals), ElementsAre("92 41 64", "e2 00 50", "b2 40 7f", "82 41 21",
                                               "b2 40 00"));
        for (std::size_t i = 0; i < arrivals.size(); ++i)
            EXPECT_EQ(arrivals[i].frame, start + offsets[i]) << arrivals[i].hex;
        // The window learns of each, with its frame, as already played.
        const std::vector<MidiInputMessage> taken = Drain();
        ASSERT_EQ(taken.size(), 5u);
        EXPECT_EQ(taken[0].message, PackShortMessage(0x92, 65, 100));
        EXPECT_EQ(taken[3].frame, static_cast<std::uint32_t>(start + 201));
        for (const MidiInputMessage& m : taken)
            EXPECT_TRUE(m.played);
        return;
    }
    FAIL() << "every run had an xrun";
}

TEST_F(JackMidiInputTest, ANoteHeldWhileTheShiftChangesEndsAsItStarted)
{
    ASSERT_GE(m_source.SendInOneCycle({{10, {0x90, 60, 100}}}), 0);
    // The key is down (the note has sounded) when the panel changes.
    Arrival first;
    ASSERT_TRUE(m_sink.NextArrival(first, 3000));
    EXPECT_EQ(first.hex, "92 41 64");
    Input().SetVoice(7, -12);
    ASSERT_GE(m_source.SendInOneCycle({{10, {0x80, 60, 0}}, {20, {0x90, 62, 90}}}), 0);
    ASSERT_GE(m_source.SendInOneCycle({{10, {0x90, 62, 0}}}), 0);
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), ElementsAre("82 41 00", "96 32 5a", "86 32 40"));
}

TEST_F(JackMidiInputTest, AllNotesOffAndADeviceChangeEndWhatTheInputHolds)
{
    ASSERT_GE(m_source.SendInOneCycle({{5, {0x90, 60, 100}}, {6, {0x90, 64, 100}}}), 0);
    m_sink.Arrivals(kQuietMs);
    Input().Release();
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), ElementsAre("82 41 00", "82 45 00"));
    // The keys' releases find nothing left to end.
    ASSERT_GE(m_source.SendInOneCycle({{5, {0x80, 60, 0}}, {6, {0x80, 64, 0}}}), 0);
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), Not(Contains(testing::StartsWith("82"))));

    ASSERT_GE(m_source.SendInOneCycle({{5, {0x90, 67, 100}}}), 0);
    m_sink.Arrivals(kQuietMs);
    m_out->Close();
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), Contains("82 48 00"));
}

TEST_F(JackMidiInputTest, AKeyboardThatGoesWhileHoldingNotesLeavesNothingSounding)
{
    ASSERT_GE(m_source.SendInOneCycle({{5, {0x90, 60, 100}}, {6, {0xB0, 64, 127}}}), 0);
    m_sink.Arrivals(kQuietMs);
    // Its client ends without a note-off.
    m_source.Close();
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), ElementsAre("82 41 00", "b2 40 00"));
}

TEST_F(JackMidiInputTest, WithoutAJackDeviceTheInputWaitsForTheWindowToSendIt)
{
    m_out->Close();
    m_sink.Arrivals(kQuietMs);
    Drain();
    ASSERT_GE(m_source.SendInOneCycle({{40, {0x90, 60, 100}}, {41, {0xC0, 5}}}), 0);
    // The wake descriptor says so.
    pollfd wake{Input().WakeFd(), POLLIN, 0};
    ASSERT_EQ(poll(&wake, 1, 2000), 1);
    const std::vector<MidiInputMessage> taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, PackShortMessage(0x92, 65, 100));
    EXPECT_FALSE(taken[0].played);
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), testing::IsEmpty());
}

TEST_F(JackMidiInputTest, TheInputStaysOpenWhileTheSynthPlaysThroughTheClientAndAfterIt)
{
    // The built-in synthesizer renders in the input's own client; opening and closing it
    // leaves the input and its connection as they were.
    m_out->Close();
    ASSERT_EQ(m_out->DeviceName(1), CLinuxMidiBackend::kSynthName);
    ASSERT_EQ(m_out->Open(1), 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "while the synth plays" : "after the synth closed");
        Drain();
        ASSERT_GE(m_source.SendInOneCycle({{40, {0x90, 60, 100}}}), 0);
        // The wake descriptor rises for the note (and maybe for the synth's ports before it).
        std::vector<MidiInputMessage> taken;
        for (int i = 0; i < 20 && taken.empty(); ++i) {
            pollfd wake{Input().WakeFd(), POLLIN, 0};
            if (poll(&wake, 1, 100) == 1) taken = Drain();
        }
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].message, PackShortMessage(0x92, 65, 100));
        // The synth played it in the cycle it came in; with no device, the window sends it.
        EXPECT_EQ(taken[0].played, round == 0);
        EXPECT_TRUE(Input().IsOpen());
        ASSERT_GE(m_source.SendInOneCycle({{40, {0x80, 60, 0}}}), 0);
        if (round == 0) m_out->Close();
    }
}

TEST_F(JackMidiInputTest, TheProgramsOwnInputIsNoOutputDevice)
{
    m_out->ListDevices();
    for (int position = 0; position <= m_out->DeviceCount(); ++position)
        EXPECT_NE(m_out->DeviceName(position), kInput);
    EXPECT_GT(CJackSink::PositionIn(*m_out), 0);
}

TEST_F(JackMidiInputTest, AFloodOfTenThousandMessagesASecondLeavesNothingSounding)
{
    // A second of a broken keyboard: notes, running status, SysEx and real-time bytes, about
    // 54 messages in every cycle of 256 frames at 48 kHz, while the window side drains.
    const int cycles = 48000 / 256;
    std::size_t windowTook = 0;
    // The sink's lines are read as they come, or its pipe would fill and it would stop taking.
    std::vector<Arrival> arrivals;
    auto readSink = [&](int quietMs) {
        const std::vector<Arrival> more = m_sink.Arrivals(quietMs);
        arrivals.insert(arrivals.end(), more.begin(), more.end());
    };
    for (int cycle = 0; cycle < cycles; ++cycle) {
        std::vector<CJackSource::Message> burst;
        for (std::uint32_t i = 0; i < 54; ++i) {
            const auto note = static_cast<std::uint8_t>((cycle * 7 + i * 13) % 128);
            switch (i % 6) {
            case 0:
                burst.push_back({i * 4, {0x90, note, 100}});
                break;
            case 1:
                burst.push_back({i * 4, {0xF8}});
                break;
            case 2:
                burst.push_back({i * 4, {0xF0, 0x7E, 0x7F, 0xF7}});
                break;
            case 3:
                burst.push_back({i * 4, {0x9A, note, 0}});
                break;
            case 4:
                burst.push_back({i * 4, {0xFE}});
                break;
            default:
                burst.push_back({i * 4, {0xE5, 0, static_cast<std::uint8_t>(i)}});
                break;
            }
        }
        ASSERT_GE(m_source.SendInOneCycle(burst), 0);
        windowTook += Drain().size();
        readSink(1);
    }
    ASSERT_GE(m_source.SendInOneCycle({{0, {0xB0, 123, 0}}}), 0);
    // The sink prints thousands of lines: on a busy machine it may pause longer than usual.
    readSink(4 * kQuietMs);
    windowTook += Drain().size();
    // Every note that went out ended; nothing but channel messages of the panel went out.
    int sounding[128] = {};
    for (const Arrival& a : arrivals) {
        ASSERT_FALSE(a.bytes.empty());
        EXPECT_LT(a.bytes[0], 0xF0) << a.hex;
        EXPECT_EQ(a.bytes[0] & 0x0F, 2) << a.hex;
        if ((a.bytes[0] & 0xF0) == 0x90 && a.bytes[2] > 0) ++sounding[a.bytes[1]];
        if ((a.bytes[0] & 0xF0) == 0x80) --sounding[a.bytes[1]];
    }
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(sounding[note], 0) << "note " << note;
    EXPECT_GT(arrivals.size(), 3000u);
    // The window side kept up: it took every message that went out (the sink, a program of
    // its own printing every line, may fall behind on a busy machine; the window may not).
    EXPECT_GE(windowTook, arrivals.size());
}

TEST_F(JackMidiInputTest, TheInputKnowsItsConnectionsAndTellsWhenAPortComesBack)
{
    EXPECT_THAT(Input().Connections(), ElementsAre(m_source.PortName()));
    m_source.Close();
    Input().TakePortsChanged();
    EXPECT_THAT(Input().Connections(), testing::IsEmpty());
    EXPECT_FALSE(Input().ConnectFrom("plinkor_source:out"));
    ASSERT_TRUE(m_source.Open());
    // The wake descriptor rises for the new port (and maybe for other things before it).
    bool changed = false;
    for (int i = 0; i < 20 && !changed; ++i) {
        pollfd wake{Input().WakeFd(), POLLIN, 0};
        if (poll(&wake, 1, 100) == 1) Drain();
        changed = Input().TakePortsChanged();
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(Input().ConnectFrom("plinkor_source:out"));
    // The server shows a new connection to its clients from its next cycle on.
    for (int i = 0; i < 100 && Input().Connections().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_THAT(Input().Connections(), ElementsAre(m_source.PortName()));
    ASSERT_GE(m_source.SendInOneCycle({{3, {0x90, 60, 1}}}), 0);
    EXPECT_THAT(Hex(m_sink.Arrivals(kQuietMs)), ElementsAre("92 41 01"));
}
