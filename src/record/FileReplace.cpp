/*
 * Builds the new contents in a sibling of the target and renames it into place only once writing
 * and closing have both succeeded; otherwise the sibling is deleted.
 */
#include "record/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace {

// Opens a file that did not exist before, next to path; null when none can be created.
std::FILE* CreateSibling(const std::filesystem::path& path, std::filesystem::path& created)
{
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name =
            "." + path.filename().string() + "." + std::to_string(random()) + ".tmp";
        created = path.parent_path() / name;
        errno = 0;
        // The x mode refuses a name already in use, so no existing file is overwritten; only that
        // refusal leads to another random name.
        if (std::FILE* file = std::fopen(created.string().c_str(), "wbx")) return file;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

bool WriteAll(std::FILE* file, std::span<const std::uint8_t> bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    if (std::fflush(file) != 0) return false;
#if defined(__unix__) || defined(__APPLE__)
    // fflush only hands the data to the system; fsync waits for the disk, before the rename can
    // expose the file.
    if (fsync(fileno(file)) != 0) return false;
#endif
    return true;
}

} // namespace

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::filesystem::path temporary;
    std::FILE* file = CreateSibling(path, temporary);
    if (!file) return false;

    const bool written = WriteAll(file, bytes);
    // Closed even after a failed write, to release the handle; closing can itself report an error.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) {
        std::filesystem::rename(temporary, path, error);
        if (!error) return true;
    }
    std::filesystem::remove(temporary, error);
    return false;
}
