#include "platform/FileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40;

fs::path FolderOf(const fs::path& path)
{
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Whether the link may be followed: in a sticky folder that everyone may write, only links of
// the user or of the folder's owner are, so that nobody else can send a save elsewhere.
bool MayFollow(const fs::path& link, const struct stat& linkInfo)
{
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

bool ReadLink(const fs::path& link, std::size_t sizeHint, std::string& text)
{
    std::vector<char> buffer(sizeHint + 2);
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Creates a file that did not exist before, beside target; -1 when none can be created.
int CreateSibling(const fs::path& target, fs::path& created)
{
    // Short enough that the name stays within the folder's limit whatever the target's length.
    const std::string stem = target.filename().string().substr(0, 200);
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        created = FolderOf(target) / ("." + stem + "." + std::to_string(random()) + ".tmp");
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the new file the group, owner and permission bits of the file it replaces, as far as
// the user may. When the group cannot be kept, the new group gets no more than everyone had.
bool KeepOwnerAndMode(int fd, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    mode_t mode = old.st_mode & 0777;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        const uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
        if (::fchown(fd, owner, old.st_gid) != 0 && now.st_gid != old.st_gid)
            mode = (mode & ~static_cast<mode_t>(070)) | ((mode & 07) << 3);
    }
    return ::fchmod(fd, mode) == 0;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// The file that a save to path writes: path with the symbolic links of its last part followed.
// False when they cannot be followed safely (see ReplaceFileContents). The file need not exist.
bool ResolveSaveTarget(const fs::path& path, fs::path& target)
{
    fs::path at = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno != ENOENT) return false;
            target = at; // a new file, or the target of a link that points at nothing yet
            return true;
        }
        if (!S_ISLNK(info.st_mode)) {
            target = at;
            return true;
        }
        std::string text;
        if (!MayFollow(at, info) || !ReadLink(at, static_cast<std::size_t>(info.st_size), text) ||
            text.empty())
            return false;
        const fs::path next(text);
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return false; // a loop, or too long a chain
}

} // namespace

bool ReplaceFileContents(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    fs::path target;
    if (!ResolveSaveTarget(path, target)) return false;
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !S_ISREG(old.st_mode)) return false;

    fs::path temporary;
    const int fd = CreateSibling(target, temporary);
    if (fd < 0) return false;
    bool ok = !exists || KeepOwnerAndMode(fd, old);
    ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; the new file is in place already if this fails.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
