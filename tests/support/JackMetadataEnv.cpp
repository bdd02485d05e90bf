#include "support/JackMetadataEnv.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

// A file by its device and inode: a process in another mount namespace may hold a file of the
// same path that is not this one.
using FileId = std::pair<dev_t, ino_t>;

// Whether the process whose /proc folder this is maps or holds open one of the files.
// A process whose files cannot be read (another user's) cannot open this user's folder either.
bool Holds(const fs::path& process, const std::set<FileId>& files)
{
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(process / "fd", error)) {
        struct stat info {};
        if (stat(fd.path().c_str(), &info) == 0 && files.count({info.st_dev, info.st_ino}))
            return true;
    }
    // "start-end perms offset major:minor inode path", the numbers of the device in hex.
    std::ifstream maps(process / "maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        unsigned long long inode = 0;
        if (!(fields >> range >> perms >> offset >> device >> inode) || inode == 0) continue;
        const std::size_t colon = device.find(':');
        if (colon == std::string::npos) continue;
        const dev_t id = makedev(std::stoul(device.substr(0, colon), nullptr, 16),
                                 std::stoul(device.substr(colon + 1), nullptr, 16));
        if (files.count({id, static_cast<ino_t>(inode)})) return true;
    }
    return false;
}

} // namespace

bool RemoveUnheldJackMetadata(const fs::path& shm, const fs::path& proc)
{
    const fs::path environment = shm / ("jack_db-" + std::to_string(getuid()));
    std::error_code error;
    if (!fs::is_directory(environment, error)) return false;
    std::set<FileId> files;
    for (const auto& entry : fs::directory_iterator(environment, error)) {
        struct stat info {};
        if (stat(entry.path().c_str(), &info) == 0) files.insert({info.st_dev, info.st_ino});
    }
    for (const auto& entry : fs::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            Holds(entry.path(), files))
            return false;
    }
    return fs::remove_all(environment, error) > 0 && !error;
}
