/*
 * Runs the real Linux backend on a machine without MIDI ports, directly and through CMidiOut. Each
 * test first points JACK at a missing server, then builds the backend, so the built-in synth is
 * the one device that can appear.
 */
#include "midi/LinuxMidiBackend.h"
#include "midi/MidiOut.h"
#include "support/MessageRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Points JACK clients at a server that does not exist, so the test sees a machine without one.
void NoJackServer()
{
    // The process id keeps the name from matching a server that is really running.
    const std::string none = "plinkor-none-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", none.c_str(), 1);
    // Without this the JACK library may start a server by itself when a client connects.
    setenv("JACK_NO_START_SERVER", "1", 1);
}

} // namespace

TEST(LinuxMidiBackend, WithoutAnyPortTheSynthIsTheOneDevice)
{
    NoJackServer();
    CMessageRecorder messages;
    CLinuxMidiBackend backend; // ALSA has no sequencer on this machine, JACK no server
    CMidiOut out(backend);
    // The count leaves out the mapper, yet the name list starts with it: name 0 is the mapper and
    // name 1 the first real device.
    ASSERT_EQ(out.CountDevices(), 1);
    out.ListDevices();
    ASSERT_EQ(out.DeviceCount(), 1);
    EXPECT_EQ(out.DeviceName(0), "MIDI Mapper");
    EXPECT_EQ(out.DeviceName(1), "Built-in Synth (FluidSynth)");
    EXPECT_THAT(messages.Texts(), IsEmpty());
}

TEST(LinuxMidiBackend, WithoutSoundFontThereIsNoDevice)
{
    NoJackServer();
    CMessageRecorder messages;
    CLinuxMidiBackend::Options options;
    options.soundFontPaths = {"/nonexistent/GM.sf2"};
    CLinuxMidiBackend backend(options);
    CMidiOut out(backend);
    EXPECT_EQ(out.CountDevices(), 0);
    EXPECT_THAT(messages.Texts(), IsEmpty());
    out.ListDevices();
    EXPECT_EQ(out.DeviceName(0), "MIDI Mapper");
    // The mapper has nothing to route to.
    messages.Clear();
    // A failed open returns 0 here, and the reason is left in LastOpenResult().
    EXPECT_EQ(out.Open(0), 0);
    EXPECT_NE(out.LastOpenResult(), 0);
    EXPECT_THAT(messages.Texts(), IsEmpty());
}

TEST(LinuxMidiBackend, SendsWithoutAnOpenHandleAreRefused)
{
    NoJackServer();
    CLinuxMidiBackend backend;
    ASSERT_GE(backend.GetNumDevs(), 1);
    // 0x00643C90 is a note-on read from the low byte up: status 90, note 3C (60), velocity 64
    // (100).
    EXPECT_NE(backend.ShortMsg(0, 0x00643C90), 0);
    EXPECT_NE(backend.ShortMsg(12345, 0x00643C90), 0);
    EXPECT_NE(backend.Reset(12345), 0);
    EXPECT_NE(backend.Close(12345), 0);
    MidiHandle handle = 0;
    // Device ids start at 0, so the device count is the first id past the end.
    EXPECT_NE(backend.Open(backend.GetNumDevs(), &handle), 0);
    EXPECT_NE(backend.Open(-2, &handle), 0);
}

