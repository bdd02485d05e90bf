// Installing the build as a desktop program: `cmake --install` into a temporary prefix puts
// every file where the freedesktop conventions look for it, the icons are the program's own
// pictures, and the desktop's own checkers accept the menu entry and the AppStream metainfo.
#include "res/Pictures.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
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
    EXPECT_EQ(EntryValue(entry, "Exec"), Installed("bin/plinkor").string());
    EXPECT_EQ(EntryValue(entry, "Icon"), kAppId);
    EXPECT_EQ(EntryValue(entry, "Categories"), "AudioVideo;Audio;Midi;Music;");
    EXPECT_NE(EntryValue(entry, "GenericName"), "");
    EXPECT_NE(EntryValue(entry, "Keywords").find("MIDI;"), std::string::npos);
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
    EXPECT_EQ(EntryValue(entry, "Exec"), prefix + "/bin/plinkor");
    EXPECT_FALSE(fs::exists(prefix));
}

} // namespace
