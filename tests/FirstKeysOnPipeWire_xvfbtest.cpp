// The program itself on PipeWire's JACK (a PipeWire and WirePlumber of the test's own, in a
// runtime directory of its own, the program and the sink through pw-jack), a JACK port as its
// device: what the program sends as the device opens, before its window shows, arrives, start
// after start.
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Starts the program again and again against one JACK MIDI sink and checks that the first messages
// of each start reach it. SetUp builds a private sound system in order (bus, PipeWire,
// WirePlumber, sink), then finds the sink among the MIDI inputs and writes its number to the
// settings file. The sink runs through all the starts, so the test must empty its output after
// each one.
constexpr int kStarts = 30;

bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

class FirstKeysOnPipeWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"pipewire", "wireplumber", "pw-jack", "dbus-daemon"})
            if (!OnPath(program)) GTEST_SKIP() << program << " is not installed";
        const fs::path runtime = m_dir.Path() / "runtime";
        fs::create_directory(runtime);
        // A runtime directory is expected to be open to its owner alone.
        fs::permissions(runtime, fs::perms::owner_all);
        const std::string bus = "unix:path=" + (runtime / "bus").string();
        m_env = {"XDG_RUNTIME_DIR=" + runtime.string(), "DBUS_SESSION_BUS_ADDRESS=" + bus,
                 "PIPEWIRE_RUNTIME_DIR=" + runtime.string(), "PULSE_SERVER=unix:/nonexistent"};
        ASSERT_TRUE(m_bus.Start({"dbus-daemon", "--session", "--nofork", "--address=" + bus},
                                m_env, true));
        WaitForFile(runtime / "bus");
        ASSERT_TRUE(m_pipewire.Start({"pipewire"}, m_env, true));
        WaitForFile(runtime / "pipewire-0");
        ASSERT_TRUE(m_wireplumber.Start({"wireplumber"}, m_env, true));
        // WirePlumber is given a fixed time to settle, since there is no file of its own to wait
        // for here.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(m_sink.Start({"pw-jack", PLINKOR_JACK_SINK_PATH}, m_env));
        std::string line;
        ASSERT_TRUE(m_sink.ReadLine(line, std::chrono::seconds(10)) && line == "ready")
            << "the sink did not start on PipeWire's JACK";
        // The program lists the mapper, its synthesizer, then the JACK MIDI inputs, sorted.
        std::vector<std::string> inputs;
        // For each port jack_lsp prints the name at the line's start, then its properties and type
        // on lines indented by a tab. A name is held once its properties say "input" and joins the
        // list only when a "midi" line follows.
        std::istringstream ports(Output({"pw-jack", "jack_lsp", "-p", "-t"}));
        std::string name, previous;
        while (std::getline(ports, line)) {
            if (line.find("input") != std::string::npos && previous.find(':') != std::string::npos &&
                line[0] == '\t')
                name = previous;
            if (line.find("midi") != std::string::npos && !name.empty()) {
                inputs.push_back(name);
                name.clear();
            }
            if (line[0] != '\t') previous = line;
        }
        std::sort(inputs.begin(), inputs.end());
        const auto sink = std::find(inputs.begin(), inputs.end(), "plinkor_sink:in");
        ASSERT_NE(sink, inputs.end()) << "the sink's port is not in the graph";
        // Two entries come before the JACK inputs, so a sink sorted first is device 2 and one
        // sorted fourth is device 5.
        WriteFile(m_dir.File("Plinkor.ini"),
                  "[General]\nDevice=" + std::to_string(2 + (sink - inputs.begin())) + "\n");
    }
    // This also runs when SetUp skips or fails halfway, so Stop() is then called on processes that
    // were never started. The order is the reverse of the start, each client before what it
    // depends on.
    void TearDown() override
    {
        m_sink.Stop();
        m_wireplumber.Stop();
        m_pipewire.Stop();
        m_bus.Stop();
    }

    // Gives up silently after 250 waits of 20 ms, five seconds; a server that never came up shows
    // only in the steps that follow.
    static void WaitForFile(const fs::path& path)
    {
        for (int i = 0; i < 250 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Gathers lines until none comes within ten seconds or the output ends; a program that can't
    // be started gives an empty string, which callers see as nothing found.
    std::string Output(const std::vector<std::string>& argv)
    {
        CChildProcess process;
        if (!process.Start(argv, m_env, true)) return {};
        std::string all, line;
        while (process.ReadLine(line, std::chrono::seconds(10)))
            all += line + "\n";
        return all;
    }

    CTempDir m_dir;
    std::vector<std::string> m_env;
    CChildProcess m_bus, m_pipewire, m_wireplumber, m_sink;
};

} // namespace

TEST_F(FirstKeysOnPipeWireTest, WhatStartUpSendsAsTheDeviceOpensArrivesEveryTime)
{
    int lostOpening = 0;
    for (int start = 0; start < kStarts; ++start) {
        CChildProcess program;
        std::vector<std::string> env = m_env;
        // xdotool finds only X11 windows, so Qt must not choose another platform.
        env.push_back("QT_QPA_PLATFORM=xcb");
        ASSERT_TRUE(program.Start({"pw-jack", PLINKOR_PROGRAM_PATH}, env, true));
        const std::string window = Output({"xdotool", "search", "--sync", "--onlyvisible",
                                           "--pid", std::to_string(program.Pid())});
        ASSERT_FALSE(window.empty()) << "the window never showed";
        std::vector<std::string> received;
        std::string line;
        // Half a second of silence counts as the end of what this start sent.
        while (m_sink.ReadLine(line, std::chrono::milliseconds(500)))
            received.push_back(line);
        program.Stop();
        // What the program sends while closing is thrown away; left unread, it would be taken for
        // the next start's first message.
        while (m_sink.ReadLine(line, std::chrono::milliseconds(100))) {
        }
        // First of all All Sound Off on the 16 channels and All Controllers Off; then the
        // voice, its bank's MSB first.
        if (received.size() < 18 || received.front() != "b0 78 00" || received[17] != "b0 00 00") {
            // A failed start doesn't end the loop, so the final count shows how many of the starts
            // lost messages.
            ++lostOpening;
            std::string all;
            for (const std::string& r : received)
                all += r + "; ";
            ADD_FAILURE() << "start " << start << " received: " << all;
        }
    }
    EXPECT_EQ(lostOpening, 0) << "starts that lost the device's first messages, of " << kStarts;
}
