#pragma once

#include <string>
#include <string_view>
#include <vector>

// An INI file with the behaviour of the Windows private-profile functions that the settings
// rely on (GetPrivateProfileIntA, GetPrivateProfileStringA, WritePrivateProfileStringA).
//
// Reading:
// - A section starts at a line whose first non-blank character is '['; its name is the text up
//   to the first ']' after it, blanks around it trimmed. Text after the ']' is ignored.
// - A key line is a line inside a section that holds '=' and does not start (after blanks)
//   with ';', '#' or '['. Its name is the text before the first '=', its value the text after
//   it, both with blanks (space, tab, CR, VT, FF) trimmed. A value enclosed in one matching
//   pair of single or double quotation marks loses them, as GetPrivateProfileString does.
//   No inline comments: "Temp=120 ; fast" has the value "120 ; fast".
// - Section and key names are matched without regard to ASCII case; bytes above 127 must be
//   equal. Lines before the first section belong to no section.
// - When a section name occurs more than once, only its first occurrence is used; within it,
//   the first line of a key name gives the value (as Wine's profile code does).
// - A UTF-8 byte-order mark at the start of the file is skipped (and kept on writing).
//
// Writing keeps every line it does not change byte for byte, with its line ending:
// - An existing key keeps its line up to and including the blanks after '=', and gets the new
//   value and the line's own ending (blanks that followed the old value are dropped).
// - A missing key goes after the last line of its section that is neither blank nor a
//   comment (so comments and blank lines before the next section stay in front of it).
// - A missing section goes at the end of the file. New lines end as the file's first line
//   does ("\r\n" or "\n"; "\n" for a file without line endings).
// - A value that reading would change (blanks at either end, or one matching pair of
//   quotation marks around it) is written inside double quotes, so it reads back as written.
// - Save replaces the file atomically, as ReplaceFileContents (platform/FileReplace.h) does:
//   a symbolic link's target is written and the link stays, an existing file keeps its
//   permission bits, and a save that cannot be done so changes nothing and returns false.
class CProfileFile {
public:
    explicit CProfileFile(std::string path);

    const std::string& Path() const { return m_path; }

    // Reads the file. A missing file reads as empty and succeeds. A file that exists but cannot
    // be read, or is not a regular file, reads as empty and fails; Save then refuses to run,
    // so that such a file is never replaced by a text that lacks its contents.
    bool Load();

    // The value of a key; false (and value untouched) when the section or key is missing.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;

    // GetPrivateProfileString: the value, or the default when the section or key is missing.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;

    // GetPrivateProfileInt: the default when the section or key is missing or its value is
    // empty; otherwise ProfileIntFromText of the value.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    // Sets a key in memory (WritePrivateProfileString without the file). Returns false and
    // changes nothing when the names or the value cannot be written so that they read back:
    // an empty section or key name, a section name with ']', a key name with '=' or starting
    // with ';', '#' or '[', or any of them holding CR, LF or NUL.
    bool SetString(std::string_view section, std::string_view key, std::string_view value);
    bool SetInt(std::string_view section, std::string_view key, int value);

    // Writes the text to the file, replacing it atomically (see above).
    bool Save() const;

    // The bytes that Save writes.
    std::string Text() const;

private:
    struct Line {
        std::string text;   // without its ending
        std::string ending; // "\r\n", "\n" or "" for a last line without one
    };

    // Index of the first header line of the section, or npos.
    std::size_t FindSection(std::string_view section) const;
    // Index of the first line of the key in the section that starts at header, or npos.
    std::size_t FindKey(std::size_t header, std::string_view key) const;
    std::string NewLineEnding() const;

    std::string m_path;
    std::string m_bom;
    std::vector<Line> m_lines;
    bool m_readFailed = false;
};

// GetPrivateProfileInt's conversion of a value's text: blanks skipped, an optional '+' or '-',
// then the decimal digits up to the first other character ("12abc" is 12, "-7" is -7); text
// that does not start with digits ("abc", "x12", "") is 0. Too many digits wrap around modulo
// 2^32 as the Windows conversion's unsigned arithmetic does ("4294967297" is 1). No hexadecimal
// or other prefixes: "0x10" is 0.
int ProfileIntFromText(std::string_view text);
