#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// Puts bytes at path as a whole or not at all, the way every file of the program is saved.
//
// The file written is the one that path names: a symbolic link (or a chain of them) is followed
// to the file it points at, which is written and the links stay as they were; a link that
// points at nothing yet creates its target. The bytes go to a new file beside that file, are
// flushed to the disk, and the new file is then renamed over the old one, so that a reader
// sees either the old contents or the new ones, never a mix. A file that is replaced keeps its
// permission bits and, where the user may keep them, its group and owner; a new file gets 0666
// less the umask.
//
// Nothing is changed and the result is false when the save cannot be done so: the file is not a
// regular file (a device, a directory, a pipe), its folder cannot be written or is missing, the
// links loop or are more than 40, a link in a folder that everyone may write and that is sticky
// (such as /tmp) belongs neither to the user nor to the folder's owner (the kernel's own rule
// for following such links), or any write fails. Any new file is then removed.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

inline bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes)
{
    return ReplaceFileContents(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}
