/*
 * Checks how the settings file is found, read and written, against real files in a temporary
 * directory that each fixture test gets for itself. Most tests write an ini text or call the two
 * save functions, then compare the file byte for byte or read it back through Load. Load fills the
 * fields with odd values first, so a field that LoadSettings skips shows up. The last tests make
 * writing fail and check that what was on disk is still there. Some tests change the current
 * directory or the limits of the whole process, and these must be put back before the next test.
 */
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR LF as it is, which the byte-for-byte checks need. A file that cannot be
// opened reads as an empty string.
std::string ReadFileAt(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream closes on return, so the text is on disk before the code
// under test opens it.
void WriteFileAt(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Replaces the one occurrence of from in text by to.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A second match would leave it open which line was meant, so it fails the test. If the first
    // search found nothing, at + 1 wraps to 0 and this search finds nothing either.
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    // Replacing at npos would throw; the failure is already reported, so the text goes back
    // unchanged.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The starting values are none of the defaults, so a value that LoadSettings leaves alone cannot
// pass for one it has set.
struct Loaded {
    std::uint32_t lcdColor = 0xDEADBEEF;
    int deviceIndex = -99;
    std::string savePath = "untouched";
    RecordSettings record;
};

// Owns one temporary directory per test, with the ini path inside it. The file itself does not
// exist until a test or a save creates it.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the real name over the X's in place, so it needs a string that can be
        // changed and not a literal.
        std::string pattern = (fs::temp_directory_path() / "SettingsFile_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_ini = IniPathIn(m_dir.string());
        // Kept because the current directory belongs to the whole process and some tests move it.
        m_startDir = fs::current_path();
    }
    void TearDown() override
    {
        // Leaves the directory before deleting it: a test may have ended inside m_dir, and a
        // current directory that no longer exists would upset whatever runs next.
        fs::current_path(m_startDir);
        fs::remove_all(m_dir);
    }

    Loaded Load() const
    {
        Loaded loaded;
        // Fields that LoadSettings must set whatever they held.
        loaded.record.resolution = 7;
        loaded.record.metroChannel = 3;
        loaded.record.metroProgram = 99;
        // Fields that belong to the transport and stay as they are.
        loaded.record.metroVolume = 55;
        loaded.record.beat = 2;
        loaded.record.bar = 17;
        LoadSettings(m_ini, loaded.lcdColor, loaded.deviceIndex, loaded.savePath, loaded.record);
        return loaded;
    }

    // Counts the direct entries of the directory. A save that left a temporary file beside the ini
    // would raise the number.
    std::size_t EntryCount() const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    // Each of the nine values differs from its default, so one that was not saved or not read back
    // cannot go unnoticed.
    static RecordSettings SampleRecord()
    {
        RecordSettings record;
        record.tempo = 200;
        record.beatsPerBar = 3;
        record.doubleSpeed = 1;
        record.metroOff = 1;
        record.clickVelocity = 70;
        record.clickNote = 37;
        record.accentOn = 0;
        record.accentVelocity = 127;
        record.accentNote = 56;
        return record;
    }

    fs::path m_dir;
    fs::path m_startDir;
    std::string m_ini;
};

// The first three are set to 120, 10 and 1 over the 7, 3 and 99 that Load put there, whatever the
// file says. The other three must come through as Load left them.
void ExpectFixedFields(const Loaded& loaded)
{
    EXPECT_EQ(loaded.record.resolution, 120);
    EXPECT_EQ(loaded.record.metroChannel, 10);
    EXPECT_EQ(loaded.record.metroProgram, 1);
    EXPECT_EQ(loaded.record.metroVolume, 55);
    EXPECT_EQ(loaded.record.beat, 2);
    EXPECT_EQ(loaded.record.bar, 17);
}

} // namespace

TEST(SettingsPath, IniPathInJoinsWithASlash)
{
    EXPECT_EQ(IniPathIn("/home/user"), "/home/user/Plinkor.ini");
    EXPECT_EQ(IniPathIn("/home/user/"), "/home/user/Plinkor.ini");
    EXPECT_EQ(IniPathIn("/"), "/Plinkor.ini");
    // No slash is added to an empty directory: that would turn a relative name into one at the
    // root.
    EXPECT_EQ(IniPathIn(""), "Plinkor.ini");
}

TEST_F(SettingsFileTest, CurrentDirectoryOfAnyLength)
{
    EXPECT_EQ(CurrentDirectory(), fs::current_path().string());
    // Grows by 61 bytes a step, a slash and 60 letters, until the path has at least 600. Each name
    // stays short enough for the file system while the whole is longer than a small fixed buffer
    // would hold.
    fs::path deep = m_dir;
    while (deep.string().size() < 600) deep /= std::string(60, 'd');
    fs::create_directories(deep);
    fs::current_path(deep);
    EXPECT_EQ(CurrentDirectory(), deep.string());
    // Getting the long path is not enough; a file must also be creatable under it.
    EXPECT_TRUE(SaveDeviceIndex(IniPathIn(CurrentDirectory()), 4));
    EXPECT_EQ(ReadFileAt(deep / "Plinkor.ini"), "[General]\nDevice=4\n");
}

TEST_F(SettingsFileTest, DefaultsWithAMissingFile)
{
    const Loaded loaded = Load();
    // The same default appears as 33023 in other tests.
    EXPECT_EQ(loaded.lcdColor, 0x0080FFu);
    EXPECT_EQ(loaded.deviceIndex, 0);
    EXPECT_EQ(loaded.savePath, "");
    EXPECT_EQ(loaded.record.tempo, 120);
    EXPECT_EQ(loaded.record.beatsPerBar, 4);
    EXPECT_EQ(loaded.record.doubleSpeed, 0);
    EXPECT_EQ(loaded.record.metroOff, 0);
    EXPECT_EQ(loaded.record.clickVelocity, 60);
    EXPECT_EQ(loaded.record.clickNote, 31);
    EXPECT_EQ(loaded.record.accentOn, 1);
    EXPECT_EQ(loaded.record.accentVelocity, 100);
    EXPECT_EQ(loaded.record.accentNote, 31);
    ExpectFixedFields(loaded);
    EXPECT_EQ(EntryCount(), 0u); // reading creates no file
}

TEST_F(SettingsFileTest, DefaultsWithEmptySectionsAndEmptyValues)
{
    WriteFileAt(m_ini, "[General]\nDispColor=\nDevice=\nPath=\n[Record]\nTemp=\nBeat=\n"
                       "Double=\nMetroOff=\nVelocity=\nTone=\nMetroAttack=\nAttackVel=\n"
                       "AttackTone=\n");
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.lcdColor, 33023u);
    EXPECT_EQ(loaded.deviceIndex, 0);
    EXPECT_EQ(loaded.savePath, "");
    EXPECT_EQ(loaded.record.tempo, 120);
    EXPECT_EQ(loaded.record.beatsPerBar, 4);
    // An empty value counts as missing, not as 0. This key and AttackVel show it, since 0 is in
    // range for both and would have been kept.
    EXPECT_EQ(loaded.record.accentOn, 1);
    EXPECT_EQ(loaded.record.accentVelocity, 100);
}

TEST_F(SettingsFileTest, ReadsEachKey)
{
    // The last three keys, Resolution, Channel and Program, are there to be ignored; the check of
    // the fixed fields at the end shows that they were.
    WriteFileAt(m_ini, "[General]\nDispColor=2022580\nDevice=2\nPath=/home/user/midi\n"
                       "[Record]\nTemp=200\nBeat=3\nDouble=1\nMetroOff=1\nVelocity=70\n"
                       "Tone=37\nMetroAttack=0\nAttackVel=127\nAttackTone=56\n"
                       "Resolution=480\nChannel=2\nProgram=5\n");
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.lcdColor, 0x1EDCB4u);
    EXPECT_EQ(loaded.deviceIndex, 2);
    EXPECT_EQ(loaded.savePath, "/home/user/midi");
    EXPECT_EQ(loaded.record.tempo, 200);
    EXPECT_EQ(loaded.record.beatsPerBar, 3);
    EXPECT_EQ(loaded.record.doubleSpeed, 1);
    EXPECT_EQ(loaded.record.metroOff, 1);
    EXPECT_EQ(loaded.record.clickVelocity, 70);
    EXPECT_EQ(loaded.record.clickNote, 37);
    EXPECT_EQ(loaded.record.accentOn, 0);
    EXPECT_EQ(loaded.record.accentVelocity, 127);
    EXPECT_EQ(loaded.record.accentNote, 56);
    ExpectFixedFields(loaded);
}

TEST_F(SettingsFileTest, EachKeyAloneChangesOnlyItsField)
{
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"General", "DispColor", "255"}, {"General", "Device", "5"}, {"General", "Path", "/x"},
        {"Record", "Temp", "99"},        {"Record", "Beat", "7"},    {"Record", "Double", "1"},
        {"Record", "MetroOff", "1"},     {"Record", "Velocity", "1"}, {"Record", "Tone", "2"},
        {"Record", "MetroAttack", "0"},  {"Record", "AttackVel", "3"},
        {"Record", "AttackTone", "4"},
    };
    for (const Case& c : cases) {
        // The file is written anew for each case, so no key from an earlier case is left in it.
        WriteFileAt(m_ini, std::string("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
        const Loaded l = Load();
        const std::string key = c.key;
        // Every field is checked in every case: the one under test against its new value, the
        // others against their defaults. Two keys mixed up would fail twice.
        EXPECT_EQ(l.lcdColor, key == "DispColor" ? 255u : 33023u) << key;
        EXPECT_EQ(l.deviceIndex, key == "Device" ? 5 : 0) << key;
        EXPECT_EQ(l.savePath, key == "Path" ? "/x" : "") << key;
        EXPECT_EQ(l.record.tempo, key == "Temp" ? 99 : 120) << key;
        EXPECT_EQ(l.record.beatsPerBar, key == "Beat" ? 7 : 4) << key;
        EXPECT_EQ(l.record.doubleSpeed, key == "Double" ? 1 : 0) << key;
        EXPECT_EQ(l.record.metroOff, key == "MetroOff" ? 1 : 0) << key;
        EXPECT_EQ(l.record.clickVelocity, key == "Velocity" ? 1 : 60) << key;
        EXPECT_EQ(l.record.clickNote, key == "Tone" ? 2 : 31) << key;
        EXPECT_EQ(l.record.accentOn, key == "MetroAttack" ? 0 : 1) << key;
        EXPECT_EQ(l.record.accentVelocity, key == "AttackVel" ? 3 : 100) << key;
        EXPECT_EQ(l.record.accentNote, key == "AttackTone" ? 4 : 31) << key;
    }
}

TEST_F(SettingsFileTest, KeysInTheWrongSectionAreNotRead)
{
    // Each key is valid in itself but stands under the other section, so the defaults must come
    // back.
    WriteFileAt(m_ini, "[Record]\nDevice=3\nDispColor=1\n[General]\nTemp=60\n");
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.deviceIndex, 0);
    EXPECT_EQ(loaded.lcdColor, 33023u);
    EXPECT_EQ(loaded.record.tempo, 120);
}

TEST_F(SettingsFileTest, OutOfRangeValuesTakeTheirDefaults)
{
    struct Case {
        const char* key;
        const char* text;
        int expected;
    };
    // Each Record key: both ends of its range kept, just outside them and far outside them the
    // default; text that is not a number reads as 0, kept where 0 is in range.
    const Case cases[] = {
        {"Temp", "1", 1},            {"Temp", "480", 480},       {"Temp", "0", 120},
        {"Temp", "481", 120},        {"Temp", "-1", 120},        {"Temp", "100000", 120},
        {"Temp", "abc", 120},        {"Temp", "90bpm", 90},      {"Temp", "+60", 60},
        {"Beat", "1", 1},            {"Beat", "16", 16},         {"Beat", "0", 4},
        {"Beat", "17", 4},           {"Beat", "-3", 4},          {"Beat", "260", 4},
        {"Double", "0", 0},          {"Double", "1", 1},         {"Double", "2", 0},
        {"Double", "-1", 0},         {"MetroOff", "0", 0},       {"MetroOff", "1", 1},
        {"MetroOff", "2", 0},        {"MetroOff", "-1", 0},      {"MetroOff", "abc", 0},
        {"Velocity", "0", 0},        {"Velocity", "127", 127},   {"Velocity", "128", 60},
        {"Velocity", "-1", 60},      {"Velocity", "256", 60},    {"Velocity", "abc", 0},
        {"Tone", "1", 1},            {"Tone", "127", 127},       {"Tone", "0", 31},
        {"Tone", "128", 31},         {"Tone", "-100", 31},       {"Tone", "287", 31},
        {"MetroAttack", "0", 0},     {"MetroAttack", "1", 1},    {"MetroAttack", "2", 1},
        {"MetroAttack", "-1", 1},    {"AttackVel", "0", 0},      {"AttackVel", "127", 127},
        {"AttackVel", "128", 100},   {"AttackVel", "-128", 100}, {"AttackTone", "1", 1},
        {"AttackTone", "127", 127},  {"AttackTone", "0", 31},    {"AttackTone", "200", 31},
    };
    // The range is checked on the full number: Velocity 256 must give 60, whereas cut to eight
    // bits first it would be 0, which is in range. Digits before other text count, so "90bpm" is
    // 90.
    for (const Case& c : cases) {
        WriteFileAt(m_ini, std::string("[Record]\n") + c.key + "=" + c.text + "\n");
        // Binding the reference to a member of the returned value keeps the whole of it alive
        // until the end of this pass.
        const RecordSettings& r = Load().record;
        const std::string key = c.key;
        // Picks the field for the key and widens it to int. A key not named here falls through to
        // accentNote, so a new key needs a branch of its own.
        const int actual = key == "Temp"          ? r.tempo
                           : key == "Beat"        ? r.beatsPerBar
                           : key == "Double"      ? r.doubleSpeed
                           : key == "MetroOff"    ? r.metroOff
                           : key == "Velocity"    ? r.clickVelocity
                           : key == "Tone"        ? r.clickNote
                           : key == "MetroAttack" ? r.accentOn
                           : key == "AttackVel"   ? r.accentVelocity
                                                  : r.accentNote;
        EXPECT_EQ(actual, c.expected) << c.key << "=" << c.text;
    }
}

TEST_F(SettingsFileTest, DispColorAndDeviceAreTakenAsTheyAre)
{
    // These two have no range. The colour is stored as a signed number, so -1 comes back with all
    // 32 bits set, and a negative device index is handed on as it is.
    WriteFileAt(m_ini, "[General]\nDispColor=-1\nDevice=-5\n");
    Loaded loaded = Load();
    EXPECT_EQ(loaded.lcdColor, 0xFFFFFFFFu);
    EXPECT_EQ(loaded.deviceIndex, -5);
    WriteFileAt(m_ini, "[General]\nDispColor=16777216\nDevice=1000\n");
    loaded = Load();
    EXPECT_EQ(loaded.lcdColor, 0x1000000u);
    EXPECT_EQ(loaded.deviceIndex, 1000);
}

TEST_F(SettingsFileTest, SectionsAndKeysMatchWithoutCaseAndBlanksAreTrimmed)
{
    // Mixes blanks, tabs, CR LF and letter case in one file. Blanks go at both ends of a name or
    // value but stay inside it, as "My Music" shows.
    WriteFileAt(m_ini, "[ GENERAL ]\r\n  dispcolor =  2022580  \r\n\tDEVICE\t=\t3\r\n"
                       "path = /home/user/My Music \r\n"
                       "[record]\r\n temp = 96 \r\nbEAT=5\r\nattackvel= 90\r\n");
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.lcdColor, 2022580u);
    EXPECT_EQ(loaded.deviceIndex, 3);
    EXPECT_EQ(loaded.savePath, "/home/user/My Music");
    EXPECT_EQ(loaded.record.tempo, 96);
    EXPECT_EQ(loaded.record.beatsPerBar, 5);
    EXPECT_EQ(loaded.record.accentVelocity, 90);
}

TEST_F(SettingsFileTest, PathIsCutTo255BytesWithoutSplittingACharacter)
{
    const std::string ascii(300, 'a');
    WriteFileAt(m_ini, "[General]\nPath=/" + ascii + "\n");
    // The slash and 254 letters make exactly 255 bytes.
    EXPECT_EQ(Load().savePath, "/" + std::string(254, 'a'));

    // "あ" is three bytes; 84 of them after "/" end at byte 253, the 85th would end at 256.
    std::string japanese = "/";
    for (int i = 0; i < 90; ++i) japanese += "\xE3\x81\x82";
    WriteFileAt(m_ini, "[General]\nPath=" + japanese + "\n");
    const std::string cut = Load().savePath;
    // One byte for the slash and 84 x 3 = 252 for the characters: 253 in all, two below the limit,
    // because a third of a character may not be kept.
    EXPECT_EQ(cut, japanese.substr(0, 1 + 84 * 3));

    // The edges of the limit: 255 bytes stay whole; 254 and a two-byte character would be 256, so
    // the character goes; 253 and the same character are exactly 255, so it stays and the "c"
    // goes.
    EXPECT_EQ(CutSavePath(std::string(255, 'b')), std::string(255, 'b'));
    EXPECT_EQ(CutSavePath(std::string(254, 'b') + "\xC3\xA9"), std::string(254, 'b'));
    EXPECT_EQ(CutSavePath(std::string(253, 'b') + "\xC3\xA9" + "c"),
              std::string(253, 'b') + "\xC3\xA9");
}

TEST_F(SettingsFileTest, SetupSettingsWriteElevenKeysInOrder)
{
    // Starts without a file, so this also shows the order in which new sections and keys are laid
    // down. Device is not among them; SaveDeviceIndex writes that one.
    ASSERT_TRUE(SaveSetupSettings(m_ini, 0x0080FF, "/home/user/midi", SampleRecord()));
    EXPECT_EQ(ReadFileAt(m_ini), "[General]\n"
                                 "DispColor=33023\n"
                                 "Path=/home/user/midi\n"
                                 "[Record]\n"
                                 "Temp=200\n"
                                 "Beat=3\n"
                                 "Double=1\n"
                                 "MetroOff=1\n"
                                 "Velocity=70\n"
                                 "Tone=37\n"
                                 "MetroAttack=0\n"
                                 "AttackVel=127\n"
                                 "AttackTone=56\n");
    EXPECT_EQ(EntryCount(), 1u);

    // Saves again over the same file. The values change in place without a second set of keys, and
    // an empty path is written as "Path=" and not left out.
    ASSERT_TRUE(SaveSetupSettings(m_ini, 0x1EDCB4, "", RecordSettings{}));
    EXPECT_EQ(ReadFileAt(m_ini), "[General]\n"
                                 "DispColor=2022580\n"
                                 "Path=\n"
                                 "[Record]\n"
                                 "Temp=120\n"
                                 "Beat=4\n"
                                 "Double=0\n"
                                 "MetroOff=0\n"
                                 "Velocity=60\n"
                                 "Tone=31\n"
                                 "MetroAttack=1\n"
                                 "AttackVel=100\n"
                                 "AttackTone=31\n");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SettingsFileTest, DeviceIndexThenSetupSettingsShareGeneral)
{
    // Written first, so Device heads the section and the setup's keys are added after it.
    ASSERT_TRUE(SaveDeviceIndex(m_ini, 2));
    EXPECT_EQ(ReadFileAt(m_ini), "[General]\nDevice=2\n");
    ASSERT_TRUE(SaveSetupSettings(m_ini, 0x0080FF, "", RecordSettings{}));
    ASSERT_TRUE(SaveDeviceIndex(m_ini, -1));
    // The first 51 bytes run to the end of the [Record] line: 10 + 10 + 16 + 6 + 9. They show that
    // Device was changed where it stood.
    EXPECT_EQ(ReadFileAt(m_ini).substr(0, 51),
              "[General]\nDevice=-1\nDispColor=33023\nPath=\n[Record]\n");
    EXPECT_EQ(Load().deviceIndex, -1);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SettingsFileTest, SavedValuesReadBack)
{
    const RecordSettings saved = SampleRecord();
    // Reading trims blanks around a value, so the save must store this path in a form that keeps
    // the ones at its ends.
    ASSERT_TRUE(SaveSetupSettings(m_ini, 0xFFFFFFFF, " /tmp/with blanks ", saved));
    ASSERT_TRUE(SaveDeviceIndex(m_ini, 7));
    // The colour is written as a signed number, which is why all bits set appears as -1 and not as
    // 4294967295.
    EXPECT_NE(ReadFileAt(m_ini).find("DispColor=-1\n"), std::string::npos); // "%d"
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.lcdColor, 0xFFFFFFFFu);
    EXPECT_EQ(loaded.deviceIndex, 7);
    EXPECT_EQ(loaded.savePath, " /tmp/with blanks ");
    EXPECT_EQ(loaded.record.tempo, saved.tempo);
    EXPECT_EQ(loaded.record.beatsPerBar, saved.beatsPerBar);
    EXPECT_EQ(loaded.record.doubleSpeed, saved.doubleSpeed);
    EXPECT_EQ(loaded.record.metroOff, saved.metroOff);
    EXPECT_EQ(loaded.record.clickVelocity, saved.clickVelocity);
    EXPECT_EQ(loaded.record.clickNote, saved.clickNote);
    EXPECT_EQ(loaded.record.accentOn, saved.accentOn);
    EXPECT_EQ(loaded.record.accentVelocity, saved.accentVelocity);
    EXPECT_EQ(loaded.record.accentNote, saved.accentNote);
}

TEST_F(SettingsFileTest, AForeignFileSurvivesSaveDeviceIndex)
{
    const std::string original =
        ReadFileAt(fs::path(PLINKOR_SOURCE_DIR) / "tests/fixtures/settings/foreign.ini");
    // A fixture that was not found reads as empty; stopping here keeps that from looking like a
    // fault in the save.
    ASSERT_FALSE(original.empty());
    WriteFileAt(m_ini, original);

    ASSERT_TRUE(SaveDeviceIndex(m_ini, 5));
    // The expected text is the original with one line changed, so comments, blanks, unknown keys
    // and line ends all have to come through untouched.
    EXPECT_EQ(ReadFileAt(m_ini), ReplaceOnce(original, "\r\nDevice=3\r\n", "\r\nDevice=5\r\n"));
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(SettingsFileTest, AForeignFileSurvivesSaveSetupSettings)
{
    const std::string original =
        ReadFileAt(fs::path(PLINKOR_SOURCE_DIR) / "tests/fixtures/settings/foreign.ini");
    ASSERT_FALSE(original.empty());
    WriteFileAt(m_ini, original);

    ASSERT_TRUE(SaveSetupSettings(m_ini, 0x0080FF, "/srv/takes", SampleRecord()));

    // Built from the original step by step. Each ReplaceOnce also demands that its line occurs
    // exactly once, so a changed fixture fails here and not in the long comparison below.
    std::string expected = original;
    // Existing keys keep their spelling and the blanks before the value; their value changes.
    expected = ReplaceOnce(expected, "  dispcolor = 2022580   \r\n", "  dispcolor = 33023\r\n");
    expected = ReplaceOnce(expected, "PATH=/home/user/My Music\r\n", "PATH=/srv/takes\r\n");
    expected = ReplaceOnce(expected, "Temp=140\r\n", "Temp=200\r\n");
    // Replaces the line by itself: the value is 3 already, so this just asserts that the line is
    // there once.
    expected = ReplaceOnce(expected, "beat= 3\r\n", "beat= 3\r\n"); // same value, same line
    expected = ReplaceOnce(expected, "Tone=35\r\n", "Tone=37\r\n");
    // Missing keys follow the section's last key, in the order written, with CR LF endings.
    expected = ReplaceOnce(expected, "Unknown=1\r\n",
                           "Unknown=1\r\nDouble=1\r\nMetroOff=1\r\nVelocity=70\r\n"
                           "MetroAttack=0\r\nAttackVel=127\r\nAttackTone=56\r\n");
    EXPECT_EQ(ReadFileAt(m_ini), expected);
    EXPECT_EQ(EntryCount(), 1u);

    const Loaded loaded = Load();
    // The setup does not touch Device, so the fixture's own value must still be read.
    EXPECT_EQ(loaded.deviceIndex, 3);
    EXPECT_EQ(loaded.savePath, "/srv/takes");
    EXPECT_EQ(loaded.record.tempo, 200);
    EXPECT_EQ(loaded.record.beatsPerBar, 3);
}

TEST_F(SettingsFileTest, ThePathIsKeptAfterTheCurrentDirectoryChanges)
{
    fs::create_directory(m_dir / "start");
    fs::create_directory(m_dir / "elsewhere");
    fs::current_path(m_dir / "start");
    // An absolute path, fixed while the current directory is still "start". The saves below must
    // go by it and not by the directory in force when they run.
    const std::string iniPath = IniPathIn(CurrentDirectory()); // once, at start-up
    EXPECT_EQ(iniPath, (m_dir / "start" / "Plinkor.ini").string());

    fs::current_path(m_dir / "elsewhere");
    ASSERT_TRUE(SaveDeviceIndex(iniPath, 3));
    ASSERT_TRUE(SaveSetupSettings(iniPath, 0x0080FF, "", RecordSettings{}));

    EXPECT_TRUE(fs::exists(m_dir / "start" / "Plinkor.ini"));
    // A save that looked up the current directory again would have left a file here.
    EXPECT_TRUE(fs::is_empty(m_dir / "elsewhere"));
    Loaded loaded;
    LoadSettings(iniPath, loaded.lcdColor, loaded.deviceIndex, loaded.savePath, loaded.record);
    EXPECT_EQ(loaded.deviceIndex, 3);
}

TEST_F(SettingsFileTest, AWriteUnderARegularFileFails)
{
    WriteFileAt(m_dir / "plain", "a regular file");
    // The ini would lie beneath a regular file, so it can be neither opened nor created. This
    // fails for root too, which taking away permissions would not ensure.
    const std::string iniPath = IniPathIn((m_dir / "plain").string());
    EXPECT_FALSE(SaveDeviceIndex(iniPath, 1));
    EXPECT_FALSE(SaveSetupSettings(iniPath, 0x0080FF, "", RecordSettings{}));
    EXPECT_EQ(ReadFileAt(m_dir / "plain"), "a regular file");
    EXPECT_EQ(EntryCount(), 1u);
    const Loaded loaded = Load(); // and reading it gives the defaults
    EXPECT_EQ(loaded.record.tempo, 120);
}

TEST_F(SettingsFileTest, AFailingWriteLeavesTheFileByteIdentical)
{
    const std::string original =
        ReadFileAt(fs::path(PLINKOR_SOURCE_DIR) / "tests/fixtures/settings/foreign.ini");
    WriteFileAt(m_ini, original);

    // A file-size limit makes every write beyond 16 bytes fail, for root as for anyone.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error that the save can report.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked later, because the limit holds for every file the process
    // writes and a failure message might go to one. Nothing but the two saves should run while it
    // is in force.
    const bool deviceSaved = SaveDeviceIndex(m_ini, 6);
    const bool setupSaved = SaveSetupSettings(m_ini, 0x1EDCB4, "/x", SampleRecord());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, so that the signal cannot end the process while the small limit
    // still holds.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(deviceSaved);
    EXPECT_FALSE(setupSaved);
    EXPECT_EQ(ReadFileAt(m_ini), original);
    EXPECT_EQ(EntryCount(), 1u); // no temporary file left behind
}

TEST_F(SettingsFileTest, ASettingsPathThatIsADirectoryIsLeftAlone)
{
    // Takes the ini's own name, so a save can neither write to it nor put a file in its place.
    fs::create_directory(m_ini);
    EXPECT_FALSE(SaveDeviceIndex(m_ini, 1));
    EXPECT_FALSE(SaveSetupSettings(m_ini, 0x0080FF, "", RecordSettings{}));
    EXPECT_TRUE(fs::is_directory(m_ini));
    EXPECT_TRUE(fs::is_empty(m_ini));
    EXPECT_EQ(EntryCount(), 1u);
    // A directory cannot be read as settings, so loading gives the defaults as it does for a
    // missing file.
    EXPECT_EQ(Load().deviceIndex, 0);
}

TEST_F(SettingsFileTest, APathWithALineBreakIsNotWrittenButTheRestIs)
{
    ASSERT_TRUE(SaveSetupSettings(m_ini, 0x0080FF, "/old", RecordSettings{}));
    RecordSettings record;
    record.tempo = 66;
    // Written as it is, this path would add a [Record] section with Temp=1 of its own. The save
    // returns false for the path, yet the colour and tempo 66 are stored and the old path stays.
    EXPECT_FALSE(SaveSetupSettings(m_ini, 0x1EDCB4, "/a\n[Record]\nTemp=1", record));
    const Loaded loaded = Load();
    EXPECT_EQ(loaded.savePath, "/old");
    EXPECT_EQ(loaded.lcdColor, 0x1EDCB4u);
    EXPECT_EQ(loaded.record.tempo, 66);
    EXPECT_EQ(EntryCount(), 1u);
}
