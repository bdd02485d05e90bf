/*
 * Checks how CProfileFile reads, edits and writes INI-style text, and how ProfileIntFromText turns
 * a value into an int. The fixture tests work in a temporary directory of their own: they put
 * exact bytes into test.ini or leave it missing, call Load, and then read values or change them
 * with SetString and SetInt. Changes stay in memory until Save, so what reached the disk is
 * checked by reading the file back as raw bytes. The last tests cover links, permissions and paths
 * that cannot be written, where the number of directory entries shows whether a stray file was
 * left.
 */
#include "settings/ProfileFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// SetUp makes the directory but not test.ini, so a test that never calls WriteFile starts from a
// missing file.
class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer; afterwards
        // pattern holds the name of the created directory.
        std::string pattern = (fs::temp_directory_path() / "ProfileFile_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "test.ini").string();
    }
    // remove_all deletes a symbolic link itself and not its target, so the link to /dev/full does
    // no harm here.
    void TearDown() override { fs::remove_all(m_dir); }

    void WriteFile(const std::string& text) const { WriteFileAt(m_path, text); }
    static void WriteFileAt(const fs::path& path, const std::string& text)
    {
        // Binary mode keeps \r\n as given. The stream closes on return, so a Load that follows
        // sees all the bytes.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static std::string ReadFileAt(const fs::path& path)
    {
        // A file that cannot be opened reads as an empty string, the same as an empty file.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string ReadFile() const { return ReadFileAt(m_path); }

    // Loads the file, sets one key, saves; returns the file's bytes afterwards.
    std::string WriteKey(const char* section, const char* key, const char* value) const
    {
        // The checks are EXPECT because gtest's ASSERT macros need a function that returns void.
        CProfileFile file(m_path);
        EXPECT_TRUE(file.Load());
        EXPECT_TRUE(file.SetString(section, key, value));
        EXPECT_TRUE(file.Save());
        return ReadFile();
    }

    // Counts direct entries only, a link as one, so a temporary file left behind by Save raises
    // the number.
    std::size_t EntryCount() const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    fs::path m_dir;
    std::string m_path;
};

} // namespace

TEST(ProfileIntFromText, SignAndLeadingDigitsLikeGetPrivateProfileInt)
{
    // Digits beyond the int range wrap modulo 2^32: 4294967295 is 2^32 - 1 and gives -1,
    // 4294967297 is 2^32 + 1 and gives 1. Reading stops at the first character that is not a
    // digit, so "0x10" gives 0.
    const std::pair<const char*, int> cases[] = {
        {"0", 0},          {"12", 12},         {"+12", 12},       {"-12", -12},
        {"12abc", 12},     {"12 34", 12},      {"  7", 7},        {"abc", 0},
        {"x12", 0},        {"-", 0},           {"+", 0},          {"", 0},
        {"- 5", 0},        {"--5", 0},         {"0x10", 0},       {"007", 7},
        {"2147483647", 2147483647},            {"-2147483648", -2147483647 - 1},
        {"4294967295", -1},                    {"4294967297", 1}, {"1.5", 1},
    };
    for (auto [text, value] : cases) EXPECT_EQ(ProfileIntFromText(text), value) << text;
}

TEST_F(ProfileFileTest, MissingFileReadsEmptyAndGivesDefaults)
{
    CProfileFile file(m_path);
    // A missing file counts as a successful load of empty text, and neither loading nor reading
    // creates it.
    EXPECT_TRUE(file.Load());
    EXPECT_EQ(file.GetInt("General", "Device", 7), 7);
    EXPECT_EQ(file.GetString("General", "Path", "dflt"), "dflt");
    EXPECT_FALSE(fs::exists(m_path));
}

TEST_F(ProfileFileTest, MissingSectionKeyOrEmptyValueGiveTheDefault)
{
    WriteFile("[General]\nEmpty=\nBlank=   \nQuotedEmpty=\"\"\nText=abc\n");
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetInt("Other", "Empty", 5), 5);
    EXPECT_EQ(file.GetInt("General", "Missing", 5), 5);
    // Blanks are trimmed and quotes stripped before the value is judged empty, so this and the
    // next two all give the default 5.
    EXPECT_EQ(file.GetInt("General", "Empty", 5), 5);
    EXPECT_EQ(file.GetInt("General", "Blank", 5), 5);
    EXPECT_EQ(file.GetInt("General", "QuotedEmpty", 5), 5);
    EXPECT_EQ(file.GetInt("General", "Text", 5), 0); // present but not a number: 0
    EXPECT_EQ(file.GetString("General", "Empty", "dflt"), ""); // present: its (empty) text
    EXPECT_EQ(file.GetString("General", "Missing", "dflt"), "dflt");
}

TEST_F(ProfileFileTest, NamesMatchWithoutRegardToCaseAndBlanksAreTrimmed)
{
    WriteFile("  [ geNERal ]  \r\n"
              "\tdispCOLOR\t=\t 2022580 \t\r\n"
              "  path =  /home/user/My Music  \r\n"
              "[RECORD]\r\n"
              "TEMP=90\r\n");
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetInt("General", "DispColor", 0), 2022580);
    EXPECT_EQ(file.GetInt("GENERAL", "dispcolor", 0), 2022580);
    EXPECT_EQ(file.GetString("general", "Path", ""), "/home/user/My Music");
    EXPECT_EQ(file.GetInt("Record", "Temp", 0), 90);
    // The names asked for are trimmed too, not only those in the file.
    EXPECT_EQ(file.GetInt(" Record ", " Temp ", 0), 90);
}

TEST_F(ProfileFileTest, CaseFoldingIsAsciiOnly)
{
    // In UTF-8, C3 89 is É and C3 A9 is é. The first lookup changes the case of ASCII letters only
    // and matches; the second changes the section's É to é and gets the default.
    WriteFile("[Gen\xC3\x89ral]\nK\xC3\xA9y=1\n");
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetInt("gen\xC3\x89RAL", "k\xC3\xA9Y", 0), 1);
    EXPECT_EQ(file.GetInt("Gen\xC3\xA9ral", "K\xC3\xA9y", 0), 0); // é is not É
}

TEST_F(ProfileFileTest, FirstSectionAndFirstKeyWin)
{
    // Device=9 stands before any header and so belongs to no section. [general] repeats [General]
    // in another case, so its keys are ignored.
    WriteFile("Device=9\n[General]\nDevice=1\nDevice=2\n[Other]\nDevice=3\n[general]\nDevice=4\n"
              "Path=p\n");
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetInt("General", "Device", -1), 1);
    EXPECT_EQ(file.GetInt("General", "Path", -1), -1); // only the first [General] counts
    EXPECT_EQ(file.GetInt("Other", "Device", -1), 3);
}

TEST_F(ProfileFileTest, CommentsAndOddLinesAreNotKeys)
{
    WriteFile("[General]\n;Device=1\n#Device=2\nDevice\n[Broken\nPath=x\n=5\n");
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetInt("General", ";Device", -1), -1);
    EXPECT_EQ(file.GetInt("General", "Device", -1), -1);
    // "[Broken" has no ']' and so starts no section: Path still belongs to General.
    EXPECT_EQ(file.GetString("General", "Path", ""), "x");
    // The line "=5" has an empty name, and asking for that name gives the default, not 5.
    EXPECT_EQ(file.GetString("General", "", "d"), "d");
}

TEST_F(ProfileFileTest, NoInlineCommentsAndQuotesAreStripped)
{
    // Only a matching pair of quotes around the whole value is removed; F is a single character
    // and cannot be a pair.
    WriteFile("[S]\nA=120 ; fast\nB=\"quoted \"\nC='single'\nD=\"unbalanced\nE=\"mixed'\nF=\"\n");
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetString("S", "A", ""), "120 ; fast");
    EXPECT_EQ(file.GetInt("S", "A", 0), 120);
    EXPECT_EQ(file.GetString("S", "B", ""), "quoted ");
    EXPECT_EQ(file.GetString("S", "C", ""), "single");
    EXPECT_EQ(file.GetString("S", "D", ""), "\"unbalanced");
    EXPECT_EQ(file.GetString("S", "E", ""), "\"mixed'");
    EXPECT_EQ(file.GetString("S", "F", ""), "\"");
}

TEST_F(ProfileFileTest, ByteOrderMarkIsSkippedAndKept)
{
    // If the mark were taken as part of the first line, "[General]" would not be seen as a header
    // and Device would have no section.
    WriteFile("\xEF\xBB\xBF[General]\nDevice=2\n");
    EXPECT_EQ(WriteKey("General", "Device", "3"), "\xEF\xBB\xBF[General]\nDevice=3\n");
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetInt("General", "Device", 0), 3);
}

TEST_F(ProfileFileTest, WriteCreatesAMissingFile)
{
    EXPECT_EQ(WriteKey("General", "Device", "2"), "[General]\nDevice=2\n");
}

TEST_F(ProfileFileTest, WriteReplacesOnlyTheValueOfAnExistingKey)
{
    WriteFile("; head\r\n[general]\r\n  device =  1   \r\nPath=x\r\n");
    // The key's spelling, its indent, the blanks after "=" and the \r\n stay; the blanks after the
    // old value go.
    EXPECT_EQ(WriteKey("General", "Device", "12"),
              "; head\r\n[general]\r\n  device =  12\r\nPath=x\r\n");
}

TEST_F(ProfileFileTest, MissingKeyGoesAfterTheLastContentLineOfItsSection)
{
    // The blank line and the comment above [Record] do not count as content, so Path goes directly
    // after Device=1 and the comment stays with [Record].
    WriteFile("[General]\nDevice=1\n\n; record settings\n[Record]\nTemp=1\n");
    EXPECT_EQ(WriteKey("General", "Path", "/p"),
              "[General]\nDevice=1\nPath=/p\n\n; record settings\n[Record]\nTemp=1\n");
    // Into a section with no keys: right after its header.
    WriteFile("[General]\n\n[Record]\n");
    EXPECT_EQ(WriteKey("General", "Path", "/p"), "[General]\nPath=/p\n\n[Record]\n");
}

TEST_F(ProfileFileTest, MissingSectionGoesAtTheEndWithTheFilesLineEnding)
{
    WriteFile("; comment\r\n[General]\r\nDevice=1\r\n\r\n");
    EXPECT_EQ(WriteKey("Record", "Temp", "140"),
              "; comment\r\n[General]\r\nDevice=1\r\n\r\n[Record]\r\nTemp=140\r\n");
}

TEST_F(ProfileFileTest, LastLineWithoutEndingGetsOneWhenSomethingFollows)
{
    WriteFile("[General]\nDevice=1");
    EXPECT_EQ(WriteKey("General", "Path", "p"), "[General]\nDevice=1\nPath=p\n");
    WriteFile("[General]\r\nDevice=1");
    EXPECT_EQ(WriteKey("Record", "Temp", "5"), "[General]\r\nDevice=1\r\n[Record]\r\nTemp=5\r\n");
    // Replacing the value of the last line adds nothing after it, so the file still ends without a
    // line break.
    WriteFile("[General]\nDevice=1");
    EXPECT_EQ(WriteKey("General", "Device", "2"), "[General]\nDevice=2");
}

TEST_F(ProfileFileTest, ValuesThatReadingWouldChangeAreQuoted)
{
    // Reading trims outer blanks and strips a matching pair of quotes, so such values come back
    // intact only if Save wraps them in quotes of its own.
    const char* values[] = {" lead", "trail ", "\ttab", "'single'", "\"double\"", "\"", "a\"b",
                            "", "plain text", "x=y"};
    for (const char* value : values) {
        {
            CProfileFile file(m_path);
            ASSERT_TRUE(file.Load());
            ASSERT_TRUE(file.SetString("S", "K", value));
            ASSERT_TRUE(file.Save());
        }
        // A second object reads from the disk, so the value cannot come from the writer's memory.
        // The default "missing" tells an empty stored value from an absent key.
        CProfileFile file(m_path);
        ASSERT_TRUE(file.Load());
        EXPECT_EQ(file.GetString("S", "K", "missing"), value);
    }
    EXPECT_EQ(WriteKey("S", "K", " x "), "[S]\nK=\" x \"\n");
    EXPECT_EQ(WriteKey("S", "K", "x y"), "[S]\nK=x y\n");
}

TEST_F(ProfileFileTest, NamesAndValuesThatCannotBeWrittenAreRefused)
{
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    EXPECT_FALSE(file.SetString("", "K", "v"));
    EXPECT_FALSE(file.SetString("S", " ", "v"));
    // A ']' would end the header early, as '=' would end a key name; a leading ';' or '[' would
    // turn the line into a comment or a header.
    EXPECT_FALSE(file.SetString("S]", "K", "v"));
    EXPECT_FALSE(file.SetString("S", "K=", "v"));
    EXPECT_FALSE(file.SetString("S", ";K", "v"));
    EXPECT_FALSE(file.SetString("S", "[K", "v"));
    EXPECT_FALSE(file.SetString("S", "K", "line\nbreak"));
    EXPECT_FALSE(file.SetString("S", "K", "line\rbreak"));
    // The length 8 is given because construction from a plain C string would stop at the NUL after
    // "nul".
    EXPECT_FALSE(file.SetString("S", "K", std::string("nul\0byte", 8)));
    EXPECT_FALSE(file.SetString("S\n", "K", "v"));
    // A refused call changes nothing; not even an empty [S] is added.
    EXPECT_EQ(file.Text(), "");
}

TEST_F(ProfileFileTest, BatchOfWritesIsOneReplacement)
{
    WriteFile("[A]\nx=1\n");
    CProfileFile file(m_path);
    ASSERT_TRUE(file.Load());
    ASSERT_TRUE(file.SetInt("A", "x", -2));
    ASSERT_TRUE(file.SetInt("B", "y", 3));
    ASSERT_TRUE(file.SetInt("A", "z", 4));
    EXPECT_EQ(ReadFile(), "[A]\nx=1\n"); // nothing written yet
    ASSERT_TRUE(file.Save());
    // z lands in [A] after x although [B] was added before it.
    EXPECT_EQ(ReadFile(), "[A]\nx=-2\nz=4\n[B]\ny=3\n");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ProfileFileTest, SaveKeepsPermissionsAndFollowsSymbolicLinks)
{
    WriteFile("[A]\nx=1\n");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // lost the mode would show.
    ASSERT_EQ(::chmod(m_path.c_str(), 0640), 0);
    const fs::path link = m_dir / "link.ini";
    // The relative target is resolved from the link's own directory, so it names m_path.
    fs::create_symlink("test.ini", link);

    CProfileFile file(link.string());
    ASSERT_TRUE(file.Load());
    ASSERT_TRUE(file.SetInt("A", "x", 2));
    ASSERT_TRUE(file.Save());

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(), "[A]\nx=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntryCount(), 2u);
}

// The settings file is saved as the take is: a link that points at nothing yet gets its target,
// and a link to a device is refused and stays.
TEST_F(ProfileFileTest, SaveThroughLinksWritesTheTargetOrNothing)
{
    const fs::path link = m_dir / "link.ini";
    fs::create_symlink("test.ini", link);
    CProfileFile dangling(link.string());
    ASSERT_TRUE(dangling.Load());
    ASSERT_TRUE(dangling.SetInt("A", "x", 1));
    EXPECT_TRUE(dangling.Save());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(), "[A]\nx=1\n");

    const fs::path device = m_dir / "device.ini";
    // /dev/full can be opened, but writes to it fail with "no space left on device".
    fs::create_symlink("/dev/full", device);
    CProfileFile full(device.string());
    full.Load();
    ASSERT_TRUE(full.SetInt("A", "x", 2));
    EXPECT_FALSE(full.Save());
    EXPECT_TRUE(fs::is_symlink(device));
    // The three are test.ini, link.ini and device.ini.
    EXPECT_EQ(EntryCount(), 3u) << "no new file was left";
}

TEST_F(ProfileFileTest, WriteUnderARegularFileFailsAndLeavesNothing)
{
    WriteFileAt(m_dir / "plain", "not a directory");
    CProfileFile file((m_dir / "plain" / "test.ini").string());
    // Unlike a missing file, a path whose parent is a regular file makes Load fail.
    EXPECT_FALSE(file.Load());
    // Either step may be the one that refuses; the test only requires that the pair does not
    // succeed.
    EXPECT_FALSE(file.SetString("A", "x", "1") && file.Save());
    EXPECT_EQ(ReadFileAt(m_dir / "plain"), "not a directory");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ProfileFileTest, APathThatIsADirectoryIsNeitherReadNorReplaced)
{
    fs::create_directory(m_path);
    CProfileFile file(m_path);
    EXPECT_FALSE(file.Load());
    // Setting a value works in memory even after a failed Load; the failure shows at Save.
    ASSERT_TRUE(file.SetString("A", "x", "1"));
    EXPECT_FALSE(file.Save());
    EXPECT_TRUE(fs::is_directory(m_path));
    EXPECT_EQ(EntryCount(), 1u);
}
