#pragma once

#include <QApplication>

#include <cstdlib>
#include <filesystem>

// Benchmarks of the windows run on Qt's offscreen platform, in a directory of their own (so
// that a settings file of the user's is neither read nor written).
inline void PrepareWindowBenchmark(const char* name)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
}
