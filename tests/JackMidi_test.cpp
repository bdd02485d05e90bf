#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/MessageRecorder.h"
#include "support/SinkDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class JackBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start(m_server)) << "the JACK MIDI sink did not start";
    }
    void TearDown() override
    {
        m_sink.Stop();
        m_server.Stop();
    }
    CJackServer m_server;
    CJackSink m_sink;
};

TEST_F(JackBackendTest, MessagesArriveAtTheSinkByteForByteInOrder)
{
    CMessageRecorder messages;
    CLinuxMidiBackend backend;
    CMidiOut out(backend);
    ASSERT_EQ(out.CountDevices(), 1);
    out.ListDevices();
    EXPECT_EQ(out.DeviceName(1), "Built-in Synth (FluidSynth)");
    int position = -1;
    ASSERT_TRUE(OpenSinkAsDevice(out, &position));
    EXPECT_GT(position, 1) << "the sink's port is listed after the built-in synth";
    out.SelectVoice(5, 1, 3, 2);
    out.NoteOn(60, 100, 2);
    out.PitchBend(16383, 2);
    out.NoteOn(60, 0, 2);

    std::vector<std::string> received;
    std::string line;
    for (int i = 0; i < 6 && m_sink.Next(line); ++i) received.push_back(line);
    EXPECT_THAT(received, ElementsAre("b1 00 01", "b1 20 03", "c1 04", "91 3c 64", "e1 7f 7f",
                                      "91 3c 00"));

    // Closing resets the device: the held note gets its note-off, then every channel gets
    // sustain off and All Notes Off.
    out.NoteOn(64, 90, 1);
    ASSERT_TRUE(m_sink.Next(line));
    EXPECT_EQ(line, "90 40 5a");
    out.Close();
    ASSERT_TRUE(m_sink.Next(line));
    EXPECT_EQ(line, "80 40 00");
    for (int channel0 = 0; channel0 < 16; ++channel0) {
        char sustain[16], allOff[16];
        std::snprintf(sustain, sizeof sustain, "b%x 40 00", channel0);
        std::snprintf(allOff, sizeof allOff, "b%x 7b 00", channel0);
        ASSERT_TRUE(m_sink.Next(line));
        EXPECT_EQ(line, sustain);
        ASSERT_TRUE(m_sink.Next(line));
        EXPECT_EQ(line, allOff);
    }
    EXPECT_THAT(messages.Texts(), IsEmpty());
}

TEST_F(JackBackendTest, APortThatVanishedFailsQuietly)
{
    CMessageRecorder messages;
    CLinuxMidiBackend backend;
    CMidiOut out(backend);
    ASSERT_EQ(out.CountDevices(), 1);
    out.ListDevices();
    int position = -1;
    ASSERT_TRUE(OpenSinkAsDevice(out, &position));

    m_sink.Stop();
    for (int i = 0; i < 1000; ++i) out.NoteOn(60, i % 2 ? 100 : 0, 1);
    out.Close();

    // Reopening a port that is gone fails with a cause, and shows nothing.
    EXPECT_EQ(out.Open(position), 0);
    EXPECT_NE(out.LastOpenResult(), 0);
    EXPECT_TRUE(messages.Texts().empty());

    // And when the server itself goes away, sends still only fail.
    ASSERT_TRUE(m_sink.Start(m_server));
    ASSERT_EQ(out.Open(position), 1);
    m_server.Stop();
    for (int i = 0; i < 1000; ++i) out.NoteOn(60, i % 2 ? 100 : 0, 1);
    out.Close();
}

TEST_F(JackBackendTest, TheMapperPlaysTheBuiltInSynthThroughJack)
{
    CMessageRecorder messages;
    CLinuxMidiBackend backend;
    CMidiOut out(backend);
    ASSERT_EQ(out.CountDevices(), 1);
    out.ListDevices();
    EXPECT_EQ(out.Open(0), 1) << "with a JACK server the synth has an audio output";
    EXPECT_THAT(messages.Texts(), IsEmpty());
    EXPECT_EQ(out.NoteOn(60, 100, 1), 0);
    out.Close();
}

// Start-up lists the devices and opens one at once; the program's JACK client from the list
// stays until then, and a JACK device (the synth through JACK, a port) goes on with it; once the
// device is open only what that device needs is left, and it goes with the device.
TEST_F(JackBackendTest, TheListingClientStaysOnlyUntilADeviceIsOpen)
{
    constexpr const char* kOwnPort = "Plinkor:out";
    {
        CLinuxMidiBackend backend;
        CMidiOut out(backend);
        ASSERT_EQ(out.CountDevices(), 1);
        out.ListDevices();
        EXPECT_TRUE(JackServerHasPort(kOwnPort)) << "listed, not yet opened";
        ASSERT_EQ(out.Open(0), 1);
        EXPECT_TRUE(JackServerHasPort("Plinkor:left")) << "the synth plays through the client";
        EXPECT_EQ(ProgramJackClients(), std::vector<std::string>{"Plinkor"});
        EXPECT_EQ(out.NoteOn(60, 100, 1), 0);
        out.Close();
        EXPECT_FALSE(JackServerHasPort(kOwnPort)) << "the client goes with the synth";
    }
    {
        // A JACK port as the device keeps the client, and it goes with the port.
        CLinuxMidiBackend backend;
        CMidiOut out(backend);
        ASSERT_EQ(out.CountDevices(), 1);
        out.ListDevices();
        ASSERT_TRUE(OpenSinkAsDevice(out));
        EXPECT_TRUE(JackServerHasPort(kOwnPort));
        out.Close();
        EXPECT_FALSE(JackServerHasPort(kOwnPort));
    }
    {
        // Without a device opened after the list, the client goes with the back end.
        CLinuxMidiBackend backend;
        CMidiOut out(backend);
        ASSERT_EQ(out.CountDevices(), 1);
    }
    EXPECT_FALSE(JackServerHasPort(kOwnPort));
}

// Start-up opens the JACK client (and, when the synth is to be opened, loads its SoundFont) on
// a thread of its own while the window is built: the list and the open that follow wait for
// it and go on as without it, whichever device is opened, and nothing is left behind.
TEST_F(JackBackendTest, WhatIsOpenedAheadServesTheListAndTheDeviceOpenedAfter)
{
    CMessageRecorder messages;
    for (const bool synth : {false, true}) {
        SCOPED_TRACE(synth);
        CLinuxMidiBackend backend;
        backend.OpenJackAhead(synth);
        CMidiOut out(backend);
        ASSERT_EQ(out.CountDevices(), 1);
        out.ListDevices();
        const int position = synth ? 0 : CJackSink::PositionIn(out);
        ASSERT_GE(position, 0);
        ASSERT_EQ(out.Open(position), 1);
        EXPECT_EQ(JackServerHasPort("Plinkor:left"), synth);
        EXPECT_EQ(ProgramJackClients(), std::vector<std::string>{"Plinkor"});
        EXPECT_EQ(out.NoteOn(61, 100, 1), 0);
        if (!synth) {
            std::string line;
            ASSERT_TRUE(m_sink.Next(line));
            EXPECT_EQ(line, "90 3d 64");
        }
        out.Close();
    }
    {
        // Opened ahead and never used: it goes with the back end.
        CLinuxMidiBackend backend;
        backend.OpenJackAhead(true);
    }
    EXPECT_EQ(ProgramJackClients(), std::vector<std::string>{});
    EXPECT_THAT(messages.Texts(), IsEmpty());
}
