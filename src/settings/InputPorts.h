#pragma once

#include <string>
#include <vector>

// The ports connected to the MIDI input, remembered by name in the settings file: section
// "Input", keys "Port1", "Port2", … in order, up to the first that is missing or empty.

std::vector<std::string> LoadInputPorts(const std::string& iniPath);

// Writes the names as Port1 to PortN and empties the keys after them that an earlier run left.
// False when the file could not be written (it is then as it was); a name that an INI line
// cannot carry (a line break, NUL) is left out.
bool SaveInputPorts(const std::string& iniPath, const std::vector<std::string>& ports);
