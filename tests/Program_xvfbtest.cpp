// The program itself, as a user starts it from a terminal, on an X server:
// - with a JACK server running, the mapper opens the built-in synthesizer, which plays through
//   JACK into the playback ports; the main window stays up and the terminal stays quiet;
// - with no audio output at all (no sound server, no sound card, no JACK server), the message
//   box comes up, the terminal holds the one line of its cause, and once the box is closed
//   the program ends with exit status 1.
#include "midi/OpenFailure.h"
#include "support/ChildProcess.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// Starts the program with its standard error read through the pipe (its standard output goes
// nowhere), in the current directory, with a runtime directory of its own as a desktop
// session gives one.
bool StartProgram(CChildProcess& program, const CTempDir& dir, std::vector<std::string> env = {})
{
    const std::filesystem::path runtime = dir.Path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    return program.Start({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PLINKOR_PROGRAM_PATH}, env,
                         true);
}

// Every line the program writes to stderr within the time.
std::vector<std::string> StderrLines(CChildProcess& program, std::chrono::milliseconds time)
{
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + time;
    std::string line;
    while (std::chrono::steady_clock::now() < end &&
           program.ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      end - std::chrono::steady_clock::now())))
        lines.push_back(line);
    return lines;
}

bool RunQuietly(const std::vector<std::string>& argv)
{
    CChildProcess process;
    if (!process.Start(argv, {}, true)) return false;
    std::string line;
    while (process.ReadLine(line, std::chrono::seconds(10))) {
    }
    return true;
}

} // namespace

TEST(Program, WithJackItPlaysIntoThePlaybackPortsAndPrintsNothing)
{
    CJackServer server;
    ASSERT_TRUE(server.Start()) << server.Failure();
    CTempDir dir;
    CChildProcess program;
    // No PulseAudio server either way, so that the synth plays through JACK here.
    ASSERT_TRUE(StartProgram(program, dir, {"PULSE_SERVER=unix:/nonexistent/pulse"}));
    const std::vector<std::string> printed = StderrLines(program, std::chrono::seconds(3));
    EXPECT_TRUE(program.Running()) << "the program ended at start-up";
    EXPECT_EQ(printed, std::vector<std::string>{});

    // The synthesizer's audio ports are in the JACK graph, connected to the playback ports.
    const auto connections = JackConnections();
    // The first port listed as connected to it.
    const auto first = [&connections](const std::string& port) {
        const auto found = connections.find(port);
        return found == connections.end() || found->second.empty() ? std::string()
                                                                   : found->second.front();
    };
    EXPECT_EQ(first("Plinkor:left"), "system:playback_1");
    EXPECT_EQ(first("Plinkor:right"), "system:playback_2");
    program.Stop();
    server.Stop();
}

TEST(Program, WithoutAudioOutputItSaysWhyOnceAndEndsWhenTheBoxIsClosed)
{
    CTempDir dir;
    CChildProcess program;
    const std::string none = "plinkor-none-" + std::to_string(getpid());
    ASSERT_TRUE(StartProgram(program, dir,
                             {"JACK_DEFAULT_SERVER=" + none, "JACK_NO_START_SERVER=1",
                              "PULSE_SERVER=unix:/nonexistent/" + none}));
    const std::vector<std::string> printed = StderrLines(program, std::chrono::seconds(4));
    if (printed.empty() && program.Running())
        GTEST_SKIP() << "this machine has an audio output: the program started";
    EXPECT_EQ(printed,
              std::vector<std::string>{"Plinkor: " + OpenFailureCause(kOpenFailedNoAudioOutput)});
    ASSERT_TRUE(program.Running()) << "the program ended before its message was read, status "
                                   << program.ExitStatus();

    // The box has the keyboard focus; Enter presses its OK button. The key goes to the focus
    // through the server, not to the box's window: the window is gone once the key is down, and
    // an xdotool that sent the key to it would end without releasing the key, which the X
    // server would then hold down for the next test.
    ASSERT_TRUE(RunQuietly({"xdotool", "search", "--sync", "--onlyvisible", "--pid",
                            std::to_string(program.Pid()), "windowfocus", "sleep", "0.2"}));
    ASSERT_TRUE(RunQuietly({"xdotool", "key", "36"}));
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = !program.Running();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(ended) << "the program is still running after its message was closed";
    EXPECT_EQ(program.ExitStatus(), 1) << "a start-up that failed reports its failure";
}
