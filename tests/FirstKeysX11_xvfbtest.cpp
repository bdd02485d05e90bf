// The program itself, started again and again under openbox with a JACK port as its device, and
// Z pressed through the X server the moment its window is mapped: what it sends as the device
// opens, before the window shows, arrives whole and in order, the key's note sounds, and no
// release goes out without its note. On JACK's own server (dummy driver) and on PipeWire's JACK
// (a PipeWire and WirePlumber of the test's own, in a runtime directory of its own).
#include "midi/FluidSynth.h"
#include "midi/LinuxMidiBackend.h"
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/TempDir.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kStarts = 16;
constexpr int kKeyZ = 52;

// What start-up sends as the device opens: All Sound Off on the 16 channels, All Controllers
// Off, the bank, the program, pan, chorus, reverb, volume and the pitch bend centred.
std::vector<std::string> Opening()
{
    std::vector<std::string> opening;
    const char* hex = "0123456789abcdef";
    for (int channel = 0; channel < 16; ++channel)
        opening.push_back(std::string("b") + hex[channel] + " 78 00");
    for (const char* message : {"b0 79 00", "b0 00 00", "b0 20 00", "c0 00", "b0 0a 40",
                                "b0 5d 00", "b0 5b 28", "b0 07 64", "e0 00 40"})
        opening.push_back(message);
    return opening;
}

bool IsNoteOn(const std::string& line)
{
    return line == "90 30 64";
}

// PipeWire's JACK hands a note-on of velocity 0 on as a note-off.
bool IsRelease(const std::string& line)
{
    return line == "90 30 00" || line.rfind("80 30 ", 0) == 0;
}

bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

enum class Server { kJack, kPipeWire };

class FirstKeysTest : public ::testing::TestWithParam<Server> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_windowManager.Start()) << "openbox did not start";
        const fs::path runtime = m_dir.Path() / "runtime";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        // No sound server: nothing else is tried.
        m_env = {"XDG_RUNTIME_DIR=" + runtime.string(), "PULSE_SERVER=unix:/nonexistent/pulse"};
        if (GetParam() == Server::kJack)
            StartJack();
        else
            StartPipeWire(runtime);
        if (HasFailure() || IsSkipped()) return;
        std::string line;
        ASSERT_TRUE(m_sink.ReadLine(line, std::chrono::seconds(10)) && line == "ready")
            << "the sink did not start";
        // The program lists the mapper, its synthesizer when it has a SoundFont, then the JACK
        // MIDI inputs, sorted; the sink's is the only one.
        const bool synth =
            !CFluidSynth::FindSoundFont(CLinuxMidiBackend::DefaultOptions().soundFontPaths).empty();
        WriteFile(m_dir.File("Plinkor.ini"),
                  "[General]\nDevice=" + std::to_string(synth ? 2 : 1) + "\n");
    }
    void TearDown() override
    {
        m_sink.Stop();
        m_wireplumber.Stop();
        m_pipewire.Stop();
        m_bus.Stop();
        m_server.Stop();
        m_windowManager.Stop();
    }

    void StartJack()
    {
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start({PLINKOR_JACK_SINK_PATH}, m_server.ClientEnvironment()));
    }
    void StartPipeWire(const fs::path& runtime)
    {
        for (const char* program : {"pipewire", "wireplumber", "pw-jack", "dbus-daemon"})
            if (!OnPath(program)) GTEST_SKIP() << program << " is not installed";
        const std::string bus = "unix:path=" + (runtime / "bus").string();
        m_env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
        m_env.push_back("PIPEWIRE_RUNTIME_DIR=" + runtime.string());
        ASSERT_TRUE(m_bus.Start({"dbus-daemon", "--session", "--nofork", "--address=" + bus},
                                m_env, true));
        ASSERT_TRUE(WaitForFile(runtime / "bus"));
        ASSERT_TRUE(m_pipewire.Start({"pipewire"}, m_env, true));
        ASSERT_TRUE(WaitForFile(runtime / "pipewire-0"));
        ASSERT_TRUE(m_wireplumber.Start({"wireplumber"}, m_env, true));
        ASSERT_TRUE(m_sink.Start({"pw-jack", PLINKOR_JACK_SINK_PATH}, m_env));
        m_wrapper = {"pw-jack"};
    }
    static bool WaitForFile(const fs::path& path)
    {
        for (int i = 0; i < 500 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(path);
    }
    static std::string Output(const std::vector<std::string>& argv)
    {
        return OutputOf(argv, std::chrono::seconds(60));
    }
    // The sink's lines until one that ends, or none came for the time.
    std::vector<std::string> ReceivedThrough(const std::function<bool(const std::string&)>& last,
                                             std::chrono::milliseconds quiet)
    {
        std::vector<std::string> lines;
        std::string line;
        while (m_sink.ReadLine(line, quiet)) {
            lines.push_back(line);
            if (last(line)) break;
        }
        return lines;
    }

    CTempDir m_dir;
    CWindowManager m_windowManager;
    std::vector<std::string> m_env;
    std::vector<std::string> m_wrapper;
    CJackServer m_server;
    CChildProcess m_bus, m_pipewire, m_wireplumber, m_sink;
};

} // namespace

TEST_P(FirstKeysTest, AKeyPressedAsTheWindowShowsSoundsAfterTheWholeOpeningStartAfterStart)
{
    const std::vector<std::string> opening = Opening();
    int lostOpening = 0, lostNote = 0, lonelyReleases = 0;
    for (int start = 0; start < kStarts; ++start) {
        std::vector<std::string> argv = m_wrapper;
        argv.push_back(PLINKOR_PROGRAM_PATH);
        std::vector<std::string> env = m_env;
        env.push_back("QT_QPA_PLATFORM=xcb");
        CChildProcess program;
        ASSERT_TRUE(program.Start(argv, env, true));
        // The window's id once it is mapped; then Z at once, to the window openbox gave it to.
        std::string window = Output({"xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                     std::to_string(program.Pid())});
        window = window.substr(0, window.find('\n'));
        ASSERT_FALSE(window.empty()) << "start " << start << ": the window never showed; the program "
                                     << (program.Running() ? "still runs"
                                                           : "ended with " +
                                                                 std::to_string(program.ExitStatus()));
        Output({"xdotool", "windowfocus", "--sync", window, "key", std::to_string(kKeyZ)});
        // Everything up to the key's release, or what came before the sink fell quiet.
        const std::vector<std::string> received =
            ReceivedThrough(IsRelease, std::chrono::milliseconds(3000));
        program.Stop(std::chrono::seconds(5));
        // The end's reset, which ends on channel 16's All Notes Off, is no part of the next start.
        ReceivedThrough([](const std::string& line) { return line == "bf 7b 00"; },
                        std::chrono::milliseconds(1500));

        std::string all;
        for (const std::string& line : received)
            all += line + "; ";
        const bool whole = received.size() >= opening.size() &&
                           std::equal(opening.begin(), opening.end(), received.begin());
        const auto ons = std::count_if(received.begin(), received.end(), IsNoteOn);
        const auto releases = std::count_if(received.begin(), received.end(), IsRelease);
        if (!whole) ++lostOpening;
        if (ons != 1) ++lostNote;
        if (releases > ons) ++lonelyReleases;
        EXPECT_TRUE(whole && ons == 1 && releases == 1 && IsRelease(received.back()))
            << "start " << start << " received: " << all;
    }
    EXPECT_EQ(lostOpening, 0) << "starts that lost what the device's opening sent, of " << kStarts;
    EXPECT_EQ(lostNote, 0) << "starts whose first key did not sound once, of " << kStarts;
    EXPECT_EQ(lonelyReleases, 0) << "starts with a release for a note that never sounded";
}

INSTANTIATE_TEST_SUITE_P(Servers, FirstKeysTest,
                         ::testing::Values(Server::kJack, Server::kPipeWire),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             return std::string(info.param == Server::kJack ? "Jack" : "PipeWire");
                         });
