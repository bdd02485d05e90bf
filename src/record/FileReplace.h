#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

// Puts bytes at path as a whole or not at all: they are written to a new file in the same
// folder, flushed to the disk, and that file is then renamed over path. On any failure the
// new file is removed, whatever was at path stays as it was, and the result is false.
bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
