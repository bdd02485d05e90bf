#pragma once

#include <QString>

#include <string_view>

// A text of the program (a source text marked with PLINKOR_TEXT) in the language the program
// speaks: the installed translation of it, or the text itself when there is none (Japanese,
// or a text that needs no translation, such as a number or a name).
QString TranslateText(const char* text);
QString TranslateText(std::string_view text);
