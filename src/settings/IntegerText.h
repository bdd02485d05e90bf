#pragma once

#include <optional>
#include <string_view>

// The integer that a dialog's edit box holds: blanks around it, an optional sign, then decimal
// digits, the value within 32 bits. Anything else (an empty box, "12a", "1.5", a value too big)
// is no integer.
std::optional<int> ParseIntegerText(std::string_view text);
