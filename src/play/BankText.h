#pragma once

#include <string_view>

// The bank number a bank box's text gives: the decimal integer at its start (leading blanks
// skipped, one sign accepted, reading stops at the first character that is not a digit),
// taken only when it lies in 0 to 127; any other text gives 0.
int BankFromText(std::string_view text);
