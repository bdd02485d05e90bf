#pragma once

// The program's own language is Japanese: its texts, as written in the code and the resources,
// are the source texts of Qt's translation system, and the window side translates them where
// they meet a widget (other languages ship as translation files beside the program).
//
// PLINKOR_TEXT marks such a text where it is defined, also in code that includes no Qt; it is
// the text itself. lupdate is told to read it as QT_TRANSLATE_NOOP (it matches the name in the
// source text), so the context written must be kTextContext's, "Plinkor".
#define PLINKOR_TEXT(context, text) text

// The one translation context of the program's texts.
inline constexpr const char* kTextContext = "Plinkor";
