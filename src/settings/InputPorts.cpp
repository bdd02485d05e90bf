/*
 * Keeps a list of port names as numbered keys in one INI section, loading the whole file before
 * each change so that other settings survive the save.
 */
#include "settings/InputPorts.h"

#include "settings/ProfileFile.h"

namespace {

constexpr const char* kInput = "Input";

std::string KeyOf(std::size_t index)
{
    return "Port" + std::to_string(index + 1);
}

} // namespace

std::vector<std::string> LoadInputPorts(const std::string& iniPath)
{
    CProfileFile file(iniPath);
    file.Load();
    std::vector<std::string> ports;
    for (std::size_t i = 0;; ++i) {
        const std::string name = file.GetString(kInput, KeyOf(i), "");
        if (name.empty()) break;
        ports.push_back(name);
    }
    return ports;
}

bool SaveInputPorts(const std::string& iniPath, const std::vector<std::string>& ports)
{
    CProfileFile file(iniPath);
    if (!file.Load()) return false;
    // Advances only when a name is stored, so a skipped name leaves no gap at which loading would
    // stop.
    std::size_t written = 0;
    for (const std::string& port : ports)
        if (port.find_first_of(std::string("\r\n\0", 3)) == std::string::npos &&
            file.SetString(kInput, KeyOf(written), port))
            ++written;
    // Keys an earlier run wrote beyond the new list would be read back: they are emptied.
    std::string old;
    // With four names stored before and two now, Port3 and Port4 are emptied.
    for (std::size_t i = written; file.Find(kInput, KeyOf(i), old) && !old.empty(); ++i)
        file.SetString(kInput, KeyOf(i), "");
    return file.Save();
}
