/*
 * Moves the settings between the INI file and the program's fields. Loading replaces unusable
 * numbers with defaults, so the recorder fields come out within their ranges. Saving reads the
 * existing file first, changes the keys concerned and writes everything back, which keeps the
 * other entries.
 */
#include "settings/SettingsFile.h"

#include "settings/ProfileFile.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kRecord = "Record";

constexpr std::uint32_t kDefaultLcdColor = 33023; // 0x0080FF, the orange preset

// An integer of the file that must lie in [low, high]; outside it, the default.
int ReadInRange(const CProfileFile& file, const char* key, int defaultValue, int low, int high)
{
    // An outlying value is not clamped to the nearer limit: a "Temp" of 500 gives 120, not 480.
    // The test is made on the full int, before ToByte narrows anything.
    const int value = file.GetInt(kRecord, key, defaultValue);
    return (value < low || value > high) ? defaultValue : value;
}

std::int8_t ToByte(int value)
{
    return static_cast<std::int8_t>(value); // all values passed lie in 0 to 127
}

} // namespace

std::string CurrentDirectory()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
        // ERANGE means only that the buffer was too small, so it doubles from 256 to 512 and so
        // on; any other error ends the loop with an empty string.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string IniPathIn(const std::string& directory)
{
    if (directory.empty()) return kIniFileName;
    if (directory.back() == '/') return directory + kIniFileName;
    return directory + "/" + kIniFileName;
}

std::string CutSavePath(std::string text)
{
    if (text.size() <= kSavePathMaxBytes) return text;
    std::size_t end = kSavePathMaxBytes;
    // text[end] is the first byte cut off; if it continues a character, drop that character's
    // first bytes too (at most three bytes back, to the byte that starts it).
    std::size_t start = end;
    // With 254 ASCII bytes and then a three-byte character, text[255] is a continuation byte, so
    // start moves back to 254, finds the lead byte, and the text is cut to 254 bytes. If text[255]
    // starts a character, start stays equal to end and all 255 bytes are kept.
    while (start > 0 && end - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    if (start != end && (static_cast<unsigned char>(text[start]) & 0xC0) == 0xC0) end = start;
    text.resize(end);
    return text;
}

void LoadSettings(const std::string& iniPath, std::uint32_t& lcdColor, int& deviceIndex,
                  std::string& savePath, RecordSettings& record)
{
    CProfileFile file(iniPath);
    file.Load(); // a file that cannot be read gives the defaults

    // The colour passes through a signed int as a bit pattern, matching the signed value that
    // SaveSetupSettings writes.
    lcdColor = static_cast<std::uint32_t>(
        file.GetInt(kGeneral, "DispColor", static_cast<int>(kDefaultLcdColor)));
    deviceIndex = file.GetInt(kGeneral, "Device", 0);
    savePath = CutSavePath(file.GetString(kGeneral, "Path", ""));

    record.tempo = ReadInRange(file, "Temp", 120, 1, 480);
    record.beatsPerBar = ToByte(ReadInRange(file, "Beat", 4, 1, 16));
    record.doubleSpeed = ReadInRange(file, "Double", 0, 0, 1);
    record.metroOff = ReadInRange(file, "MetroOff", 0, 0, 1);
    record.clickVelocity = ToByte(ReadInRange(file, "Velocity", 60, 0, 127));
    record.clickNote = ToByte(ReadInRange(file, "Tone", 31, 1, 127));
    record.accentOn = ReadInRange(file, "MetroAttack", 1, 0, 1);
    record.accentVelocity = ToByte(ReadInRange(file, "AttackVel", 100, 0, 127));
    record.accentNote = ToByte(ReadInRange(file, "AttackTone", 31, 1, 127));

    // These three have no key in the file, so each load sets them afresh.
    record.resolution = 120;
    record.metroChannel = 10;
    record.metroProgram = 1;
}

bool SaveDeviceIndex(const std::string& iniPath, int deviceIndex)
{
    CProfileFile file(iniPath);
    if (!file.Load()) return false;
    file.SetInt(kGeneral, "Device", deviceIndex);
    return file.Save();
}

bool SaveSetupSettings(const std::string& iniPath, std::uint32_t lcdColor,
                       const std::string& savePath, const RecordSettings& record)
{
    CProfileFile file(iniPath);
    if (!file.Load()) return false;
    file.SetInt(kGeneral, "DispColor", static_cast<std::int32_t>(lcdColor));
    // A refused path is only remembered here, so that the remaining keys still get saved.
    const bool pathWritten = file.SetString(kGeneral, "Path", savePath);
    file.SetInt(kRecord, "Temp", record.tempo);
    file.SetInt(kRecord, "Beat", record.beatsPerBar);
    file.SetInt(kRecord, "Double", record.doubleSpeed);
    file.SetInt(kRecord, "MetroOff", record.metroOff);
    file.SetInt(kRecord, "Velocity", record.clickVelocity);
    file.SetInt(kRecord, "Tone", record.clickNote);
    file.SetInt(kRecord, "MetroAttack", record.accentOn);
    file.SetInt(kRecord, "AttackVel", record.accentVelocity);
    file.SetInt(kRecord, "AttackTone", record.accentNote);
    // Save must stand on the left: && would skip it if pathWritten were tested first and false.
    return file.Save() && pathWritten;
}
