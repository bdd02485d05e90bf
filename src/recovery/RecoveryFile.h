#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>

// Where a take goes that the program had to end without asking about: a file of its own in the
// user's state folder, never replacing another.

// $XDG_STATE_HOME/plinkor, or $HOME/.local/state/plinkor when XDG_STATE_HOME is unset, empty or
// not an absolute path (which the base directory rules say to ignore); empty when neither
// gives an absolute path.
std::filesystem::path RecoveryFolder(const char* stateHome, const char* home);

// "take-YYYY-MM-DD-HHMMSS.mid" for the local time given.
std::string RecoveryFileName(const std::tm& local);

struct RecoveryWrite {
    std::filesystem::path path; // the file written; empty on failure
    std::string error;          // why it failed
};

// Writes bytes as a new file named name in folder, which is made (0700, and its missing parents
// too) when missing. A file of that name already there stays: the new one is then named
// "take-...-2.mid", "-3" and so on. The bytes go to a temporary file (0600) in the folder, are
// flushed to the disk, and the file is then linked under its name, which fails rather than
// replace anything; the folder is flushed after.
RecoveryWrite WriteRecoveryFile(const std::filesystem::path& folder, const std::string& name,
                                std::span<const std::uint8_t> bytes);
