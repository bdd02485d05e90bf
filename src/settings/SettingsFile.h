#pragma once

#include "record/RecordSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The settings file: "Plinkor.ini" in the directory current at start-up, sections
// "General" and "Record". The main window computes the path once, with
// IniPathIn(CurrentDirectory()), keeps it in m_iniPath and hands it to every call here.

inline constexpr const char* kIniFileName = "Plinkor.ini";

// The longest default save folder, in bytes (m_savePath is 256 bytes with the terminator).
inline constexpr std::size_t kSavePathMaxBytes = 255;

// The current directory, whatever its length; "" when it cannot be fetched (it was removed).
std::string CurrentDirectory();

// The settings file in a directory: the directory, "/" unless it already ends with one, and
// "Plinkor.ini". An empty directory gives the relative "Plinkor.ini".
std::string IniPathIn(const std::string& directory);

// Cuts a text to kSavePathMaxBytes bytes, without leaving a split UTF-8 character at its end.
std::string CutSavePath(std::string text);

// Reads the twelve keys, section "General" first, into their fields, then sets the fixed fields
// of record: resolution 120, metronome channel 10, metronome program 1. Missing file, section,
// key or an empty value give the default. savePath is cut with CutSavePath. The values of
// "Temp" (1 to 480), "Beat" (1 to 16), "Velocity" and "AttackVel" (0 to 127), "Tone" and
// "AttackTone" (1 to 127), "Double", "MetroOff" and "MetroAttack" (0 or 1) that lie outside
// those ranges take their defaults; "DispColor" and "Device" are taken as they are. The
// metronome volume and the beat and bar counters are left alone.
void LoadSettings(const std::string& iniPath, std::uint32_t& lcdColor, int& deviceIndex,
                  std::string& savePath, RecordSettings& record);

// Writes "General" "Device" as decimal text. False when the file could not be written; the
// file is then as it was.
bool SaveDeviceIndex(const std::string& iniPath, int deviceIndex);

// Writes, in this order, "General" "DispColor" and "Path", then "Record" "Temp", "Beat",
// "Double", "MetroOff", "Velocity", "Tone", "MetroAttack", "AttackVel", "AttackTone", each as
// "%d" of its field (DispColor as a signed 32-bit value, 8-bit fields as signed bytes), all in
// one atomic replacement of the file. savePath is written as given. False when the file could
// not be written (it is then as it was), or when savePath holds a line break or NUL, which an
// INI line cannot carry: then the other ten keys are written and "Path" keeps its old value.
bool SaveSetupSettings(const std::string& iniPath, std::uint32_t lcdColor,
                       const std::string& savePath, const RecordSettings& record);
