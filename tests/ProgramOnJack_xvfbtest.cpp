// The program itself with a JACK port as its device, when the JACK server goes away and comes
// back: it says so on the terminal at once (not at the next note), and choosing the device
// again opens it on the restarted server, which gets each message once.
#include "support/ChildProcess.h"
#include "support/JackProbe.h"
#include "support/JackServer.h"
#include "support/SinkDevice.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <thread>

using ::testing::ElementsAre;

namespace {

constexpr const char* kServerGone =
    "Plinkor: the JACK server has shut down; MIDI output to it has stopped.";

// Runs a program to its end and gives back what it printed.
std::string Output(const std::vector<std::string>& argv)
{
    return OutputOf(argv, std::chrono::seconds(10));
}

bool OutConnectedToSink()
{
    const auto connections = JackConnections();
    const auto found = connections.find("Plinkor:out");
    return found != connections.end() &&
           std::find(found->second.begin(), found->second.end(), CJackSink::kPortName) !=
               found->second.end();
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

class ProgramOnJackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start(m_server));
        m_sinkPosition = SinkPositionAtStartUp();
        ASSERT_GT(m_sinkPosition, 1);
        WriteFile(m_dir.File("Plinkor.ini"),
                  "[General]\nDevice=" + std::to_string(m_sinkPosition) + "\n");
        const std::filesystem::path runtime = m_dir.Path() / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // Its standard error through the pipe; no sound server, so nothing else is tried.
        ASSERT_TRUE(m_program.Start({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PLINKOR_PROGRAM_PATH},
                                    {"XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=xcb",
                                     "PULSE_SERVER=unix:/nonexistent/pulse"},
                                    true));
        m_window = Output({"xdotool", "search", "--sync", "--onlyvisible", "--pid",
                           std::to_string(m_program.Pid())});
        m_window = m_window.substr(0, m_window.find('\n'));
        ASSERT_FALSE(m_window.empty()) << "the window never showed";
        ASSERT_TRUE(WaitFor(OutConnectedToSink, std::chrono::seconds(5)))
            << "the program's port never reached the sink";
    }
    void TearDown() override
    {
        m_program.Stop();
        m_sink.Stop();
        m_server.Stop();
    }

    // Every line the program prints within the time.
    std::vector<std::string> Printed(std::chrono::milliseconds time)
    {
        std::vector<std::string> lines;
        const auto end = std::chrono::steady_clock::now() + time;
        std::string line;
        while (std::chrono::steady_clock::now() < end &&
               m_program.ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            end - std::chrono::steady_clock::now())))
            lines.push_back(line);
        return lines;
    }

    // xdotool on the program's window: coordinates are the window's own.
    void XdoTool(std::vector<std::string> commands)
    {
        commands.insert(commands.begin(), "xdotool");
        Output(commands);
    }

    CTempDir m_dir;
    CJackServer m_server;
    CJackSink m_sink;
    CChildProcess m_program;
    int m_sinkPosition = -1;
    std::string m_window;
};

} // namespace

TEST_F(ProgramOnJackTest, AServerThatGoesAwayIsToldAtOnceAndTheDeviceChosenAgainReopens)
{
    m_sink.Stop();
    m_server.Stop();
    EXPECT_THAT(Printed(std::chrono::milliseconds(1500)), ElementsAre(kServerGone))
        << "the line comes at once, without a note played";
    ASSERT_TRUE(m_program.Running());

    ASSERT_TRUE(m_server.Start()) << m_server.Failure();
    ASSERT_TRUE(m_sink.Start(m_server));
    // The device drop-down (its box at 9,111, 220 x 20 pixels): a click drops it down over the
    // box, a click on the current row closes it with the focus kept; Up chooses the device
    // above, Down the sink again.
    XdoTool({"windowfocus", "--sync", m_window, "mousemove", "--window", m_window, "100",
             "121", "click", "1", "sleep", "0.5", "click", "1", "sleep", "0.3", "key", "111",
             "sleep", "0.5", "key", "116"});
    EXPECT_TRUE(WaitFor(OutConnectedToSink, std::chrono::seconds(3)))
        << "the device chosen again did not reach the restarted server";

    // What the device sends as it opens (its voice, ending with the pitch bend), each message
    // once: no client of the dead server's is left to send it again.
    std::vector<std::string> received;
    std::string line;
    while (m_sink.Next(line, 1000))
        received.push_back(line);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), "e0 00 40");
    for (const std::string& message : received)
        EXPECT_EQ(std::count(received.begin(), received.end(), message), 1) << message;
    EXPECT_THAT(Printed(std::chrono::milliseconds(200)), ElementsAre());
}
