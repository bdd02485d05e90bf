/*
 * Reads a bank number digit by digit, with 0 as the answer for text that gives none.
 */
#include "play/BankText.h"

int BankFromText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps value at 1279 or less, so a long run of digits cannot overflow.
        if (value > 127) return 0; // out of range however it goes on
    }
    if (negative) value = -value;
    return (value >= 0 && value <= 127) ? static_cast<int>(value) : 0;
}
