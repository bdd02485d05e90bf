// The one routine that saves every file of the program (the take and the settings file): what
// it writes where a path names a file, a link, a chain of links, a link to nothing or to a
// device, or a folder that cannot be written, and that a save that cannot be done safely
// changes nothing.
#include "platform/FileReplace.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Everything in a folder: regular files by their bytes, links by their text, others by kind.
std::map<std::string, std::string> Listing(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            entries[name] = ReadFile(entry.path().string());
        else
            entries[name] = "(other)";
    }
    return entries;
}

unsigned ModeOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

struct ReplaceCase {
    const char* name;
    // Makes the files in the folder; returns the path that is saved to.
    std::function<fs::path(const fs::path& folder)> arrange;
    bool saved;
    // The folder's entries afterwards, with "NEW" for the bytes saved; empty when the save
    // must leave the folder exactly as it was.
    std::map<std::string, std::string> after;
    // The file whose permission bits are checked, and the bits.
    const char* modeOf;
    unsigned mode;
};

fs::path File(const fs::path& folder, const char* name, const char* bytes, unsigned mode)
{
    WriteFile((folder / name).string(), bytes);
    ::chmod((folder / name).c_str(), mode);
    return folder / name;
}

fs::path Link(const fs::path& folder, const char* name, const char* to)
{
    fs::create_symlink(to, folder / name);
    return folder / name;
}

const ReplaceCase kCases[] = {
    {"NewFileGetsTheUsualMode",
     [](const fs::path& d) { return d / "take.mid"; },
     true,
     {{"take.mid", "NEW"}},
     "take.mid",
     0644},
    {"RegularFileKeepsItsMode",
     [](const fs::path& d) { return File(d, "take.mid", "OLD", 0640); },
     true,
     {{"take.mid", "NEW"}},
     "take.mid",
     0640},
    {"LinkWritesItsTargetAndStays",
     [](const fs::path& d) {
         File(d, "real.mid", "OLD", 0600);
         return Link(d, "take.mid", "real.mid");
     },
     true,
     {{"real.mid", "NEW"}, {"take.mid", "-> real.mid"}},
     "real.mid",
     0600},
    {"ChainOfLinksWritesTheLastTarget",
     [](const fs::path& d) {
         fs::create_directory(d / "sub");
         File(d / "sub", "real.mid", "OLD", 0640);
         Link(d, "middle", "sub/real.mid");
         return Link(d, "take.mid", (d / "middle").c_str());
     },
     true,
     {{"middle", "-> sub/real.mid"}, {"sub", "(other)"}, {"take.mid", "->"}},
     "sub/real.mid",
     0640},
    {"DanglingLinkCreatesItsTarget",
     [](const fs::path& d) { return Link(d, "take.mid", "real.mid"); },
     true,
     {{"real.mid", "NEW"}, {"take.mid", "-> real.mid"}},
     "real.mid",
     0644},
    {"LinkToDevFullFailsAndChangesNothing",
     [](const fs::path& d) { return Link(d, "take.mid", "/dev/full"); },
     false,
     {},
     nullptr,
     0},
    {"DirectoryIsNotReplaced",
     [](const fs::path& d) {
         fs::create_directory(d / "take.mid");
         return d / "take.mid";
     },
     false,
     {},
     nullptr,
     0},
    {"LinkLoopFails",
     [](const fs::path& d) {
         Link(d, "a", "b");
         return Link(d, "b", "a");
     },
     false,
     {},
     nullptr,
     0},
    {"FolderThatCannotBeWrittenFailsAndChangesNothing",
     [](const fs::path& d) {
         fs::create_directory(d / "locked");
         File(d / "locked", "take.mid", "OLD", 0644);
         ::chmod((d / "locked").c_str(), 0555);
         // The superuser writes into any folder of a normal file system; no one into /proc.
         if (::geteuid() == 0) return Link(d, "take.mid", "/proc/version");
         return d / "locked" / "take.mid";
     },
     false,
     {},
     nullptr,
     0},
    {"MissingFolderFails",
     [](const fs::path& d) { return d / "missing" / "take.mid"; },
     false,
     {},
     nullptr,
     0},
};

class FileReplaceTest : public ::testing::TestWithParam<ReplaceCase> {
protected:
    void SetUp() override { m_umask = ::umask(022); }
    void TearDown() override
    {
        ::umask(m_umask);
        // A locked folder must be writable again to be removed.
        ::chmod((m_dir.Path() / "locked").c_str(), 0755);
    }

    CTempDir m_dir;
    mode_t m_umask = 022;
};

void PrintTo(const ReplaceCase& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace

TEST_P(FileReplaceTest, WritesTheFileThePathNamesOrNothing)
{
    const ReplaceCase& c = GetParam();
    const fs::path folder = m_dir.Path();
    const fs::path path = c.arrange(folder);
    const auto before = Listing(folder);
    const std::string outside = ReadFile("/proc/version");

    EXPECT_EQ(ReplaceFileContents(path, std::string_view("NEW")), c.saved);

    auto after = Listing(folder);
    if (!c.saved) {
        EXPECT_EQ(after, before) << "a save that cannot be done changes nothing";
        if (fs::exists(folder / "locked")) {
            EXPECT_EQ(Listing(folder / "locked").size(), 1u) << "no new file was left";
        }
        EXPECT_EQ(ReadFile("/proc/version"), outside);
        return;
    }
    // A link given by its absolute text is compared by its start only.
    for (auto& [name, bytes] : after)
        if (c.after.count(name) && c.after.at(name) == "->" && bytes.rfind("-> ", 0) == 0)
            bytes = "->";
    EXPECT_EQ(after, c.after) << "no other file is made or left";
    if (fs::exists(folder / "sub")) {
        EXPECT_EQ(ReadFile((folder / "sub" / "real.mid").string()), "NEW");
    }
    EXPECT_EQ(ModeOf(folder / c.modeOf), c.mode);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileReplaceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A link in a folder that everyone may write to (such as /tmp) that someone else put there is
// not followed: otherwise anyone could send a save into any file of the user's.
TEST(FileReplace, AStrangersLinkInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs the superuser";
    CTempDir dir;
    const fs::path shared = dir.Path() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteFile((dir.Path() / "mine.txt").string(), "MINE");
    fs::create_symlink(dir.Path() / "mine.txt", shared / "take.mid");
    ASSERT_EQ(::lchown((shared / "take.mid").c_str(), 4242, 4242), 0);

    EXPECT_FALSE(ReplaceFileContents(shared / "take.mid", std::string_view("NEW")));
    EXPECT_EQ(ReadFile((dir.Path() / "mine.txt").string()), "MINE");
    EXPECT_TRUE(fs::is_symlink(shared / "take.mid"));

    // The user's own link there is followed.
    ASSERT_EQ(::lchown((shared / "take.mid").c_str(), 0, 0), 0);
    EXPECT_TRUE(ReplaceFileContents(shared / "take.mid", std::string_view("NEW")));
    EXPECT_EQ(ReadFile((dir.Path() / "mine.txt").string()), "NEW");
}

// Nothing of a longer old file is left behind the new bytes.
TEST(FileReplace, ReplacesAFileThatIsLongerThanTheNewBytesWhole)
{
    CTempDir dir;
    const fs::path path = dir.Path() / "take.mid";
    WriteFile(path.string(), std::string(100000, 'x'));
    EXPECT_TRUE(ReplaceFileContents(path, std::string_view("NEW")));
    EXPECT_EQ(ReadFile(path.string()), "NEW");
}
