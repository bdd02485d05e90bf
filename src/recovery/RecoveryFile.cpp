/*
 * Puts bytes on disk under a name that appears only once they are complete. WriteRecoveryFile
 * makes the folder, fills and syncs a temporary file there, links it under the first free name and
 * drops the temporary name. The temporary file shares the target's folder because a hard link
 * cannot cross file systems. A failed system call comes back as text made from errno.
 */
#include "recovery/RecoveryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads errno, so call it before anything else that may change errno.
std::string ErrorText(const std::string& what, const fs::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Makes the folder and its missing parents, each 0700; true when it is a folder in the end.
bool MakeFolder(const fs::path& folder, std::string& error)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        // stat() succeeded and set no error, so the reason is set by hand for the text.
        errno = ENOTDIR;
        error = ErrorText("cannot use", folder);
        return false;
    }
    // Parents come first, as mkdir() makes one level only. The recursion ends at an existing
    // folder, at the root (its own parent) or at a relative path's first part (no parent).
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !MakeFolder(folder.parent_path(), error))
        return false;
    // EEXIST is no failure: another process may have made the folder since stat() looked.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = ErrorText("cannot make", folder);
        return false;
    }
    return true;
}

// write() may take only part of the bytes, so each round goes on from done; a call interrupted by
// a signal is repeated. Empty input succeeds without a write.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// The number goes before the last dot: "take.mid" with 2 gives "take-2.mid". Without a dot it goes
// at the end.
std::string NumberedName(const std::string& name, int number)
{
    if (number == 1) return name;
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot);
    return stem + "-" + std::to_string(number) + suffix;
}

} // namespace

fs::path RecoveryFolder(const char* stateHome, const char* home)
{
    // Testing the first character rejects an empty and a relative path alike.
    if (stateHome && *stateHome == '/') return fs::path(stateHome) / "plinkor";
    if (home && *home == '/') return fs::path(home) / ".local" / "state" / "plinkor";
    return {};
}

std::string RecoveryFileName(const std::tm& local)
{
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    std::snprintf(name, sizeof name, "take-%04d-%02d-%02d-%02d%02d%02d.mid", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

RecoveryWrite WriteRecoveryFile(const fs::path& folder, const std::string& name,
                                std::span<const std::uint8_t> bytes)
{
    RecoveryWrite result;
    if (folder.empty() || !folder.is_absolute()) {
        result.error = "no folder for the take (HOME is not set)";
        return result;
    }
    if (!MakeFolder(folder, result.error)) return result;

    std::string temporary = (folder / ".take-XXXXXX").string();
    // mkostemp() writes the chosen name over the six X's, so temporary names the real file from
    // here on.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // 0600
    if (fd < 0) {
        result.error = ErrorText("cannot write in", folder);
        return result;
    }
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Kept because close() may overwrite errno.
    const int writeErrno = errno;
    // close() stands first so that it runs even after a failed write; the write's error is then
    // the one reported.
    if (::close(fd) != 0 || !written) {
        errno = written ? errno : writeErrno;
        result.error = ErrorText("cannot write", temporary);
        ::unlink(temporary.c_str());
        return result;
    }
    // link() never replaces a file: a name already taken gives the next number.
    for (int number = 1; number < 1000; ++number) {
        const fs::path target = folder / NumberedName(name, number);
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            result.path = target;
            break;
        }
        // Another number helps only against a taken name; other errors end the search.
        if (errno != EEXIST) {
            result.error = ErrorText("cannot name", target);
            break;
        }
    }
    if (result.path.empty() && result.error.empty()) result.error = "every name is taken";
    ::unlink(temporary.c_str());
    // Syncing the folder makes the new name itself durable; a failure here does not change the
    // result.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return result;
}
