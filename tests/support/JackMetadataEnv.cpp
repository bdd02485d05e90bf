#include "support/JackMetadataEnv.h"

#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool Within(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Whether the process whose /proc folder this is maps or holds open a file of the folder.
// A process whose files cannot be read (another user's) cannot open this user's folder either.
bool Holds(const fs::path& process, const std::string& folder)
{
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(process / "fd", error)) {
        const fs::path target = fs::read_symlink(fd.path(), error);
        if (!error && Within(target.string(), folder)) return true;
    }
    std::ifstream maps(process / "maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos && Within(line.substr(path), folder)) return true;
    }
    return false;
}

} // namespace

bool RemoveUnheldJackMetadata(const fs::path& shm, const fs::path& proc)
{
    const fs::path environment = shm / ("jack_db-" + std::to_string(getuid()));
    std::error_code error;
    if (!fs::is_directory(environment, error)) return false;
    const std::string folder = environment.string();
    for (const auto& entry : fs::directory_iterator(proc, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            Holds(entry.path(), folder))
            return false;
    }
    return fs::remove_all(environment, error) > 0 && !error;
}
