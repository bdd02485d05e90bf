#pragma once

#include <filesystem>
#include <string>

// A fresh directory that is made current while the object lives, and removed afterwards.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

// Reads a whole file; "" when it is missing.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
