// The recovery file: where it goes, its name, its permissions, and that it never replaces a
// file that is there.
#include "recovery/RecoveryFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives the permission bits without the file type, or 0 when stat fails, so a missing file cannot
// pass for one with the expected mode.
unsigned ModeOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

TEST(RecoveryFile, TheFolderFollowsTheStateHomeOrDefaultsBelowHome)
{
    struct Case {
        const char* stateHome;
        const char* home;
        const char* expected;
    };
    // An empty or relative state home counts as unset. With no absolute home to fall back on, the
    // result is an empty path, which WriteRecoveryFile answers with an empty path too.
    const Case cases[] = {
        {"/s", "/h", "/s/plinkor"},
        {nullptr, "/h", "/h/.local/state/plinkor"},
        {"", "/h", "/h/.local/state/plinkor"},
        {"relative/state", "/h", "/h/.local/state/plinkor"}, // not absolute: ignored
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecoveryFolder(c.stateHome, c.home).string(), c.expected)
            << (c.stateHome ? c.stateHome : "(unset)");
}

TEST(RecoveryFile, IsNamedByTheLocalDateAndTime)
{
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 January 2026. Each part is padded
    // with zeros, 7:03:09 becoming 070309, which makes the names sort in order of time.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 3;
    local.tm_sec = 9;
    EXPECT_EQ(RecoveryFileName(local), "take-2026-01-05-070309.mid");
}

TEST(RecoveryFile, IsWrittenPrivatelyIntoAFolderItMakesAndNeverReplacesAFile)
{
    CTempDir dir;
    // Neither of the two levels exists yet. Both have to be made, and both are checked for mode
    // 0700 below, not just the last.
    const fs::path folder = dir.Path() / "state" / "plinkor";
    const std::string name = "take-2026-01-05-070309.mid";

    const RecoveryWrite first = WriteRecoveryFile(folder, name, Bytes("ONE"));
    ASSERT_EQ(first.path, folder / name) << first.error;
    EXPECT_EQ(ReadFile(first.path.string()), "ONE");
    EXPECT_EQ(ModeOf(first.path), 0600u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(folder.parent_path()), 0700u);

    // The same second again: the first file stays, the new one gets the next number.
    const RecoveryWrite second = WriteRecoveryFile(folder, name, Bytes("TWO"));
    ASSERT_EQ(second.path, folder / "take-2026-01-05-070309-2.mid") << second.error;
    EXPECT_EQ(ReadFile(first.path.string()), "ONE");
    EXPECT_EQ(ReadFile(second.path.string()), "TWO");

    // No temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted first. The numbered name
    // comes before the plain one because '-' sorts before '.'.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"take-2026-01-05-070309-2.mid", name}));
}

TEST(RecoveryFile, AFolderThatCannotBeMadeGivesTheReason)
{
    CTempDir dir;
    // A plain file stands where the parent folder should be, so creating the folder below it fails
    // whatever rights the user running the test has.
    WriteFile(dir.File("state"), "a file, not a folder");
    const RecoveryWrite written =
        WriteRecoveryFile(dir.Path() / "state" / "plinkor", "take.mid", Bytes("X"));
    EXPECT_TRUE(written.path.empty());
    // The error has to name the path in the way, and the empty path is how a caller tells that
    // nothing was written.
    EXPECT_NE(written.error.find("state"), std::string::npos) << written.error;
    EXPECT_TRUE(WriteRecoveryFile({}, "take.mid", Bytes("X")).path.empty());
}
