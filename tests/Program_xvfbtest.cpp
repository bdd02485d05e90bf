// The program itself, as a user starts it: on an X server, with a JACK server running, the
// mapper opens the built-in synthesizer (it plays through JACK) and the main window stays up.
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

TEST(Program, StartsOnTheMapperAndStaysUpUntilClosed)
{
    CJackServer server;
    ASSERT_TRUE(server.Start()) << server.Failure();
    CTempDir dir;
    CChildProcess program;
    ASSERT_TRUE(program.Start({PLINKOR_PROGRAM_PATH}, {"QT_QPA_PLATFORM=xcb"}, true));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(program.Running()) << "the program ended at start-up";

    // Its synthesizer's audio ports are in the JACK graph.
    CChildProcess ports;
    ASSERT_TRUE(ports.Start({"jack_lsp"}, {}, true));
    bool synth = false;
    std::string line;
    while (ports.ReadLine(line, std::chrono::seconds(5)))
        if (line.find("fluidsynth") != std::string::npos) synth = true;
    EXPECT_TRUE(synth);
    program.Stop();
    server.Stop();
}
