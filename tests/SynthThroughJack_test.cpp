// The built-in synthesizer playing through JACK, against a real server on the dummy driver:
// its outputs are connected to the server's playback ports at once, so a JACK user hears it.
#include "midi/FluidSynth.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

using ::testing::ElementsAre;

TEST(SynthThroughJack, ItsOutputsAreConnectedToThePlaybackPorts)
{
    CJackServer server;
    ASSERT_TRUE(server.Start()) << server.Failure();
    // No PulseAudio server, so that the synth comes to JACK on a machine that has one.
    setenv("PULSE_SERVER", ("unix:/nonexistent/plinkor-" + std::to_string(getpid())).c_str(), 1);
    {
        CFluidSynth synth;
        ASSERT_TRUE(synth.Load(CFluidSynth::FindSoundFont(CFluidSynth::DefaultSoundFontPaths())));
        ASSERT_TRUE(synth.StartAudio());
        if (synth.AudioDriverName() != "jack")
            GTEST_SKIP() << "this machine has a sound card: " << synth.AudioDriverName();

        const auto connections = JackConnections();
        ASSERT_TRUE(connections.count("fluidsynth:left")) << "no synth ports in the JACK graph";
        EXPECT_THAT(connections.at("fluidsynth:left"), ElementsAre("system:playback_1"));
        EXPECT_THAT(connections.at("fluidsynth:right"), ElementsAre("system:playback_2"));
    }
    unsetenv("PULSE_SERVER");
    server.Stop();
}
