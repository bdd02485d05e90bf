// Installing the build as a desktop program: `cmake --install` into a temporary prefix puts
// every file where the freedesktop conventions look for it, the icons are the program's own
// pictures, and the desktop's own checkers accept the menu entry and the AppStream metainfo.
#include "app/AboutDlg.h"
#include "res/Pictures.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kAppId = PLINKOR_APP_ID;

struct CommandResult {
    int status = -1;
    std::string output; // standard output and standard error together
};

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, n);
    result.status = pclose(pipe);
    return result;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The value of key in the [Desktop Entry] group; "" when it is missing.
std::string EntryValue(const std::string& entry, const std::string& key)
{
    for (const std::string& line : Lines(entry))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// The Exec key's command, by the desktop entry rules: first the value's own escapes, then the
// arguments, double-quoted ones with their backslash escapes, and %% for %.
std::vector<std::string> ExecArguments(const std::string& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += next == 's'   ? ' '
                : next == 'n' ? '\n'
                : next == 't' ? '\t'
                : next == 'r' ? '\r'
                              : next;
    }
    std::vector<std::string> arguments;
    std::string argument;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size() && std::strchr("\"`$\\", text[i + 1]))
                argument += text[++i];
            else if (c == '"')
                quoted = false;
            else
                argument += c;
        } else if (c == ' ') {
            if (inArgument) arguments.push_back(argument);
            argument.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == '"')
                quoted = true;
            else
                argument += c;
        }
    }
    if (inArgument) arguments.push_back(argument);
    for (std::string& a : arguments)
        for (std::size_t at = 0; (at = a.find("%%", at)) != std::string::npos; ++at)
            a.erase(at, 1);
    return arguments;
}

// Installs the build into a fresh prefix (optionally staged under DESTDIR, as packagers do).
class Install : public ::testing::Test {
protected:
    void InstallInto(const std::string& prefix, const std::string& destDir = "")
    {
        const std::string env = destDir.empty() ? "" : "DESTDIR=" + Quoted(destDir) + " ";
        const CommandResult result = RunCommand(
            env + "cmake --install " + Quoted(PLINKOR_BINARY_DIR) + " --prefix " + Quoted(prefix));
        ASSERT_EQ(result.status, 0) << result.output;
    }

    void SetUp() override
    {
        m_prefix = m_dir.Path() / "prefix";
        ASSERT_NO_FATAL_FAILURE(InstallInto(m_prefix.string()));
    }

    fs::path Installed(const std::string& relative) const { return m_prefix / relative; }
    std::string DesktopEntryPath() const
    {
        return Installed("share/applications/" + kAppId + ".desktop").string();
    }

    CTempDir m_dir;
    fs::path m_prefix;
};

TEST_F(Install, FilesAreWhereTheDesktopLooksForThem)
{
    std::vector<std::string> files = {
        "bin/plinkor",
        "share/applications/" + kAppId + ".desktop",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/man/man1/plinkor.1",
    };
    for (int size : kAppIconSizes)
        files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/" + kAppId + ".png");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(Installed(file)));
        EXPECT_GT(fs::file_size(Installed(file)), 0u);
    }
    const fs::perms perms = fs::status(Installed("bin/plinkor")).permissions();
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none);
    EXPECT_EQ(fs::file_size(Installed("bin/plinkor")),
              fs::file_size(fs::path(PLINKOR_BINARY_DIR) / "plinkor"));
}

// As a newcomer does it: a fresh build directory, only the program built (as scripts/run
// builds it), then installed; and when a file to install has gone missing, nothing is.
TEST(FreshInstall, BuildingTheProgramAloneInstallsEverythingOrNothing)
{
#ifdef PLINKOR_SANITIZED_TESTS
    // The tree it builds is an ordinary one whatever this build is: under the sanitizers it
    // would only build and check the same again.
    GTEST_SKIP() << "the same ordinary build as in the tests without the sanitizers";
#endif
    CTempDir dir;
    const std::string build = (dir.Path() / "build").string();
    const CommandResult configure =
        RunCommand("cmake -S " + Quoted(PLINKOR_SOURCE_DIR) + " -B " + Quoted(build) +
                   " -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLINKOR_BUILD_TESTS=OFF "
                   "-DPLINKOR_BUILD_BENCH=OFF");
    ASSERT_EQ(configure.status, 0) << configure.output;
    const CommandResult made =
        RunCommand("cmake --build " + Quoted(build) + " --target plinkor -j 4");
    ASSERT_EQ(made.status, 0) << made.output;

    const fs::path prefix = dir.Path() / "prefix";
    const CommandResult installed =
        RunCommand("cmake --install " + Quoted(build) + " --prefix " + Quoted(prefix.string()));
    ASSERT_EQ(installed.status, 0) << installed.output;
    std::vector<std::string> files = {"bin/plinkor", "share/applications/" + kAppId + ".desktop",
                                      "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
                                      "share/metainfo/" + kAppId + ".metainfo.xml",
                                      "share/man/man1/plinkor.1",
                                      "share/plinkor/translations/plinkor_en.qm"};
    for (int size : kAppIconSizes)
        files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                        "/apps/" + kAppId + ".png");
    for (const std::string& file : files)
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    const CommandResult entry =
        RunCommand("desktop-file-validate " +
                   Quoted((prefix / ("share/applications/" + kAppId + ".desktop")).string()));
    EXPECT_EQ(entry.status, 0) << entry.output;
    EXPECT_EQ(entry.output, "");

    // Any file gone: an icon, the translation.
    for (const fs::path& gone : {fs::path("data/hicolor/256x256/apps") / (kAppId + ".png"),
                                 fs::path("translations/plinkor_en.qm")}) {
        SCOPED_TRACE(gone.string());
        fs::rename(fs::path(build) / gone, dir.Path() / "kept");
        const fs::path second = dir.Path() / "second";
        const CommandResult refused =
            RunCommand("cmake --install " + Quoted(build) + " --prefix " + Quoted(second.string()));
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.output.find("Nothing installed"), std::string::npos) << refused.output;
        EXPECT_FALSE(fs::exists(second)) << "a half install was left behind";
        fs::rename(dir.Path() / "kept", fs::path(build) / gone);
    }
}

TEST_F(Install, IconsAreTheProgramsOwnPictureAtEverySize)
{
    for (int size : kAppIconSizes) {
        SCOPED_TRACE(size);
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const QImage installed(QString::fromStdString(
            Installed("share/icons/hicolor/" + dir + "/apps/" + kAppId + ".png").string()));
        ASSERT_EQ(installed.size(), QSize(size, size));
        // Whole-pixel copies of the 32 × 32 picture, or at 16 and 48 of the 16 × 16 one.
        const int base = size % 32 == 0 ? 32 : 16;
        const QImage expected = ScaledByWholePixels(AppIconPicture(base), size / base);
        EXPECT_EQ(installed.convertToFormat(QImage::Format_RGB32),
                  expected.convertToFormat(QImage::Format_RGB32));
    }
    const std::string svg =
        ReadFile(Installed("share/icons/hicolor/scalable/apps/" + kAppId + ".svg").string());
    EXPECT_EQ(svg, AppIconSvg().toStdString());
}

TEST_F(Install, DesktopEntryIsValidAndStartsTheInstalledProgramWithItsIcon)
{
    const CommandResult check = RunCommand("desktop-file-validate " + Quoted(DesktopEntryPath()));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "");

    const std::string entry = ReadFile(DesktopEntryPath());
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(EntryValue(entry, "Type"), "Application");
    EXPECT_EQ(EntryValue(entry, "Name"), "Plinkor");
    // The name and comment in both languages the program speaks.
    EXPECT_EQ(EntryValue(entry, "Name[ja]"), "Plinkor");
    EXPECT_NE(EntryValue(entry, "Comment"), "");
    EXPECT_NE(EntryValue(entry, "Comment[ja]"), "");
    const std::vector<std::string> exec = ExecArguments(EntryValue(entry, "Exec"));
    ASSERT_FALSE(exec.empty());
    EXPECT_EQ(exec.back(), Installed("bin/plinkor").string())
        << "the installed program, by its full path";
    EXPECT_EQ(EntryValue(entry, "Icon"), kAppId);
    EXPECT_EQ(EntryValue(entry, "Categories"), "AudioVideo;Audio;Midi;Music;");
    EXPECT_NE(EntryValue(entry, "GenericName"), "");
    EXPECT_NE(EntryValue(entry, "Keywords").find("MIDI;"), std::string::npos);
}

// The menu entry's command, run as the desktop runs it: the program runs in the settings
// folder $XDG_CONFIG_HOME/plinkor, or ~/.config/plinkor when XDG_CONFIG_HOME is not set, made
// for it; its settings file is kept in the directory current at start-up.
TEST_F(Install, DesktopEntryStartsTheProgramInItsSettingsFolder)
{
    const std::vector<std::string> exec =
        ExecArguments(EntryValue(ReadFile(DesktopEntryPath()), "Exec"));
    const fs::path home = m_dir.Path() / "home with space";
    const fs::path config = m_dir.Path() / "config $HOME";
    fs::create_directories(home);
    struct Case {
        bool xdgConfigHome;
        fs::path folder;
    };
    for (const Case& c : {Case{true, config / "plinkor"}, Case{false, home / ".config/plinkor"}}) {
        SCOPED_TRACE(c.folder);
        std::vector<std::string> argv = {"env"};
        if (!c.xdgConfigHome)
            argv.insert(argv.end(), {"-u", "XDG_CONFIG_HOME"});
        else
            argv.push_back("XDG_CONFIG_HOME=" + config.string());
        argv.insert(argv.end(), exec.begin(), exec.end());
        CChildProcess program;
        // The program on the offscreen platform, with no audio output: its message box keeps
        // it up until it is stopped.
        ASSERT_TRUE(program.Start(
            argv,
            {"HOME=" + home.string(), "QT_QPA_PLATFORM=offscreen", "JACK_NO_START_SERVER=1",
             "JACK_DEFAULT_SERVER=plinkor-none-desktop", "PULSE_SERVER=unix:/nonexistent/pulse"},
            true));
        const fs::path exe = "/proc/" + std::to_string(program.Pid()) + "/exe";
        const fs::path cwd = "/proc/" + std::to_string(program.Pid()) + "/cwd";
        std::error_code error;
        for (int i = 0; i < 200 && fs::read_symlink(exe, error) != Installed("bin/plinkor"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(fs::read_symlink(exe, error), Installed("bin/plinkor"));
        EXPECT_EQ(fs::read_symlink(cwd, error), c.folder);
        EXPECT_TRUE(fs::is_directory(c.folder));
        program.Stop();
    }
    EXPECT_FALSE(fs::exists(home / "Plinkor.ini"));
}

// The version is stated once, in the build: the about box, the manual page and the metainfo
// agree with it.
TEST_F(Install, EveryPlaceStatesTheOneVersion)
{
    const std::string version = PLINKOR_VERSION;
    EXPECT_EQ(version, "0.701");
    CAboutDlg about(nullptr);
    bool found = false;
    for (QLabel* label : about.findChildren<QLabel*>())
        found |= label->text().toStdString() == "Plinkor Ver." + version;
    EXPECT_TRUE(found) << "the about box names another version";
    const std::string page = ReadFile(Installed("share/man/man1/plinkor.1").string());
    EXPECT_NE(page.find("\"Plinkor " + version + "\""), std::string::npos);
    const std::string metainfo =
        ReadFile(Installed("share/metainfo/" + kAppId + ".metainfo.xml").string());
    EXPECT_NE(metainfo.find("<release version=\"" + version + "\""), std::string::npos);
}

TEST_F(Install, MetainfoIsValidAndNamesTheDesktopEntry)
{
    const std::string path = Installed("share/metainfo/" + kAppId + ".metainfo.xml").string();
    const CommandResult check = RunCommand("appstreamcli validate --no-net " + Quoted(path));
    EXPECT_EQ(check.status, 0) << check.output;
    // Pedantic hints (P:) are acceptable; errors, warnings and infos are not.
    for (const std::string& line : Lines(check.output)) {
        for (const char* kind : {"E:", "W:", "I:"})
            EXPECT_NE(line.rfind(kind, 0), 0u) << check.output;
    }
    const std::string metainfo = ReadFile(path);
    EXPECT_NE(metainfo.find("<id>" + kAppId + "</id>"), std::string::npos);
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(metainfo.find("<binary>plinkor</binary>"), std::string::npos);
    EXPECT_NE(metainfo.find("<name xml:lang=\"ja\">Plinkor</name>"), std::string::npos);
    EXPECT_NE(metainfo.find("<summary xml:lang=\"ja\">"), std::string::npos);
}

TEST_F(Install, ManualPageFormatsWithoutWarnings)
{
    const std::string page = Installed("share/man/man1/plinkor.1").string();
    const CommandResult check = RunCommand("groff -man -Tutf8 -ww -z " + Quoted(page));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "");
    // The page as a reader sees it, formatted by groff itself (man-db need not be there).
    const CommandResult shown = RunCommand("groff -man -Tutf8 -P-cbou -rLL=80n " + Quoted(page));
    EXPECT_NE(shown.output.find("plinkor - play, record and save MIDI notes"), std::string::npos)
        << shown.output;
    EXPECT_NE(shown.output.find("Plinkor.ini"), std::string::npos);
}

// The English translation is installed with the program, and a program in the installed bin
// folder finds it there, with no path of the build tree: the language probe, copied beside the
// installed program, goes through the windows in English.
TEST_F(Install, TheInstalledProgramFindsItsTranslationBesideIt)
{
    EXPECT_TRUE(fs::is_regular_file(Installed("share/plinkor/translations/plinkor_en.qm")));
    const fs::path probe = Installed("bin/Languages_probe");
    fs::copy_file(PLINKOR_LANGUAGES_PROBE, probe);
    const fs::path shots = m_dir.Path() / "shots";
    fs::create_directory(shots);
    const CommandResult run =
        RunCommand("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=en_US.UTF-8 "
                   "QT_QPA_PLATFORM=offscreen " +
                   Quoted(probe.string()) + " " + Quoted(shots.string()));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("menu\t&Settings...\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("about\tAbout Plinkor\n"), std::string::npos) << run.output;
}

TEST_F(Install, StagedInstallPutsFilesUnderDestDirButStartsTheFinalPath)
{
    const fs::path stage = m_dir.Path() / "stage";
    const std::string prefix = "/opt/plinkor-test";
    ASSERT_NO_FATAL_FAILURE(InstallInto(prefix, stage.string()));
    const fs::path staged = stage / ("." + prefix);
    EXPECT_TRUE(fs::is_regular_file(staged / "bin/plinkor"));
    EXPECT_TRUE(
        fs::is_regular_file(staged / ("share/icons/hicolor/256x256/apps/" + kAppId + ".png")));
    const std::string entry =
        ReadFile((staged / ("share/applications/" + kAppId + ".desktop")).string());
    EXPECT_EQ(ExecArguments(EntryValue(entry, "Exec")).back(), prefix + "/bin/plinkor");
    EXPECT_FALSE(fs::exists(prefix));
}

} // namespace
