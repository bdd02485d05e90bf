// The program ended without a word from the player: SIGTERM (a logout), SIGINT (Ctrl+C in its
// terminal) or its X server gone. The real plinkor plays into a JACK sink; keys go through the
// X server by keycode. Afterwards nothing may sound at the sink, and an unsaved take must be in
// the recovery folder, read back by mido as the take that was played.
#include "support/ChildProcess.h"
#include "support/JackServer.h"
#include "support/SinkDevice.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// What a player does before the end: xdotool commands, keys by keycode (F5 71, F6 72, F7 73;
// Z 52 ... M 58, which play C3 D3 E3 F3 G3 A3 B3).
struct EndCase {
    const char* name;
    std::vector<std::string> play;
    int signal;                // 0: the X server goes away instead
    bool take;                 // an unsaved take is left to keep
    std::vector<int> takeNotes; // the take's note-ons, in order
};

// The recording settings: two beats a bar at tempo 240, so the take begins 0.75 s after F6.
constexpr const char* kRecordSettings = "[Record]\nTemp=240\nBeat=2\n";

const std::vector<std::string> kRecordHolding = {"key", "72", "sleep", "1.2", "keydown", "52",
                                                 "sleep", "0.3", "keydown", "53", "sleep", "0.3"};

std::vector<std::string> RecordSevenThenPlay()
{
    // Legato: each key goes down before the one before it comes up, so that a note always
    // sounds while the take plays back.
    std::vector<std::string> play = {"key", "72", "sleep", "1.2", "keydown", "52", "sleep", "0.15"};
    for (int keycode = 53; keycode <= 58; ++keycode)
        for (const std::string& step : {std::string("keydown"), std::to_string(keycode),
                                        std::string("keyup"), std::to_string(keycode - 1),
                                        std::string("sleep"), std::string("0.15")})
            play.push_back(step);
    for (const char* step : {"keyup", "58", "key", "73", "sleep", "0.3", "key", "71", "sleep", "0.6"})
        play.push_back(step);
    return play;
}

const EndCase kCases[] = {
    {"keys held, SIGTERM", {"keydown", "52", "keydown", "53", "sleep", "0.3"}, SIGTERM, false, {}},
    {"recording with keys held, SIGINT", kRecordHolding, SIGINT, true, {48, 50}},
    {"playing a seven-note take, SIGTERM", RecordSevenThenPlay(), SIGTERM, true,
     {48, 50, 52, 53, 55, 57, 59}},
    {"recording with keys held, the X server gone", kRecordHolding, 0, true, {48, 50}},
};

// The notes still sounding after the messages, by channel and note: each note-on counted up,
// each note-off (or note-on at velocity 0) down.
std::map<std::pair<int, int>, int> Sounding(const std::vector<std::string>& lines)
{
    std::map<std::pair<int, int>, int> sounding;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        int status = 0, note = 0, velocity = 0;
        in >> std::hex >> status >> note >> velocity;
        const int kind = status & 0xF0;
        const auto key = std::make_pair(status & 0x0F, note);
        if (kind == 0x90 && velocity > 0) {
            ++sounding[key];
        } else if ((kind == 0x80 || kind == 0x90) && sounding[key] > 0) {
            if (--sounding[key] == 0) sounding.erase(key);
        } else if (sounding[key] == 0) {
            sounding.erase(key);
        }
    }
    return sounding;
}

// The note events of a Standard MIDI File as mido reads it: "on 48 100 0" (kind, note,
// velocity, absolute tick), a note-on at velocity 0 read as "off".
std::vector<std::string> MidoNotes(const fs::path& file)
{
    CChildProcess mido;
    const char* script = "import mido, sys\n"
                         "t = 0\n"
                         "for m in mido.MidiFile(sys.argv[1]).tracks[0]:\n"
                         "    t += m.time\n"
                         "    if m.type in ('note_on', 'note_off'):\n"
                         "        off = m.type == 'note_off' or m.velocity == 0\n"
                         "        print('off' if off else 'on', m.note, m.velocity, t)\n"
                         "print('end')\n";
    std::vector<std::string> lines;
    if (!mido.Start({"/usr/bin/python3", "-c", script, file.string()})) return lines;
    std::string line;
    while (mido.ReadLine(line, std::chrono::seconds(10)) && line != "end")
        lines.push_back(line);
    return lines;
}

class UnattendedEndTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ReleaseKeys();
        ASSERT_TRUE(m_server.Start()) << m_server.Failure();
        ASSERT_TRUE(m_sink.Start(m_server));
        const int position = SinkPositionAtStartUp();
        ASSERT_GT(position, 1);
        WriteFile(m_dir.File("Plinkor.ini"),
                  "[General]\nDevice=" + std::to_string(position) + "\n" + kRecordSettings);
    }

    void TearDown() override { ReleaseKeys(); }

    // The keys a case left down on the X server (the program ended while they were held) come
    // up, so that the next case presses them anew.
    static void ReleaseKeys()
    {
        CChildProcess xdotool;
        if (xdotool.Start({"xdotool", "keyup", "52", "keyup", "53", "keyup", "54", "keyup", "55",
                           "keyup", "56", "keyup", "57", "keyup", "58"},
                          {}, true))
            xdotool.WaitForExit(std::chrono::seconds(5));
    }

    // Starts the program on the display that DISPLAY names, its stderr read through the pipe,
    // and waits until its window has the keyboard and its start-up has reached the sink.
    void StartProgram()
    {
        const fs::path runtime = m_dir.Path() / "runtime";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ASSERT_TRUE(m_program.Start({"sh", "-c", "exec \"$0\" 2>&1 >/dev/null", PLINKOR_PROGRAM_PATH},
                                    {"XDG_RUNTIME_DIR=" + runtime.string(), "QT_QPA_PLATFORM=xcb",
                                     "XDG_STATE_HOME=" + (m_dir.Path() / "state").string(),
                                     "LANGUAGE=en", "PULSE_SERVER=unix:/nonexistent/pulse"},
                                    true));
        CChildProcess focus;
        ASSERT_TRUE(focus.Start({"xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                 std::to_string(m_program.Pid()), "windowfocus", "--sync"},
                                {}, true));
        ASSERT_TRUE(focus.WaitForExit(std::chrono::seconds(10)));
        std::string line;
        ASSERT_TRUE(m_sink.Next(line, 10000)) << "nothing of the start-up reached the sink";
        m_received.push_back(line);
        Collect(500);
    }

    void Collect(int quietMs)
    {
        std::string line;
        while (m_sink.Next(line, quietMs))
            m_received.push_back(line);
    }

    // Every stderr line of the program until it has ended.
    std::vector<std::string> Stderr()
    {
        std::vector<std::string> lines;
        std::string line;
        while (m_program.ReadLine(line, std::chrono::seconds(3)))
            lines.push_back(line);
        return lines;
    }

    std::vector<fs::path> RecoveryFiles() const
    {
        std::vector<fs::path> files;
        const fs::path folder = m_dir.Path() / "state" / "plinkor";
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                files.push_back(entry.path());
        return files;
    }

    CTempDir m_dir;
    CJackServer m_server;
    CJackSink m_sink;
    CChildProcess m_program;
    std::vector<std::string> m_received;
};

unsigned ModeOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

TEST_P(UnattendedEndTest, LeavesNothingSoundingAndKeepsTheUnsavedTake)
{
    const EndCase& c = kCases[GetParam()];
    // The display goes away in one case: the program then runs on an X server of its own.
    CChildProcess ownDisplay;
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    if (c.signal == 0) {
        ASSERT_TRUE(StartXvfb(ownDisplay, 700));
    }
    StartProgram();
    CChildProcess xdotool;
    ASSERT_TRUE(xdotool.Start([&] {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), c.play.begin(), c.play.end());
        return argv;
    }(), {}, true));
    ASSERT_TRUE(xdotool.WaitForExit(std::chrono::seconds(20)));
    Collect(100);
    ASSERT_FALSE(Sounding(m_received).empty()) << c.name << ": something sounds before the end";

    if (c.signal)
        ::kill(m_program.Pid(), c.signal);
    else
        ownDisplay.Stop();
    setenv("DISPLAY", display.c_str(), 1);
    const std::vector<std::string> printed = Stderr();
    ASSERT_TRUE(m_program.WaitForExit(std::chrono::seconds(10))) << c.name << ": still running";
    EXPECT_EQ(m_program.ExitStatus(), c.signal ? 128 + c.signal : 1) << c.name;
    Collect(500);
    EXPECT_EQ(Sounding(m_received), (std::map<std::pair<int, int>, int>{}))
        << c.name << ": notes left sounding at the sink";

    const std::vector<fs::path> files = RecoveryFiles();
    if (!c.take) {
        EXPECT_TRUE(files.empty()) << c.name;
        return;
    }
    ASSERT_EQ(files.size(), 1u) << c.name;
    const fs::path& file = files[0];
    EXPECT_THAT(file.filename().string(), ::testing::MatchesRegex(R"(take-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\.mid)"));
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(file.parent_path()), 0700u);
    EXPECT_EQ(std::count_if(printed.begin(), printed.end(),
                            [&](const std::string& line) {
                                return line.find(file.string()) != std::string::npos;
                            }),
              1)
        << c.name << ": one line on stderr gives the path";

    // The take, read back: its note-ons in order, each ended.
    const std::vector<std::string> notes = MidoNotes(file);
    std::vector<int> ons;
    std::map<int, int> open;
    for (const std::string& line : notes) {
        std::istringstream in(line);
        std::string kind;
        int note = 0;
        in >> kind >> note;
        if (kind == "on") {
            ons.push_back(note);
            ++open[note];
        } else {
            EXPECT_GT(open[note], 0) << c.name << ": a note-off without its note-on: " << line;
            --open[note];
        }
    }
    EXPECT_EQ(ons, c.takeNotes) << c.name << "\n" << ::testing::PrintToString(notes);
    for (const auto& [note, count] : open)
        EXPECT_EQ(count, 0) << c.name << ": note " << note << " is never ended in the take";
}

INSTANTIATE_TEST_SUITE_P(Ends, UnattendedEndTest, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string out;
                             for (char ch : std::string(kCases[info.param].name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) out += ch;
                             return out;
                         });
