/*
 * Holds an INI file as a list of lines, each with its own ending, and answers lookups by scanning
 * that list afresh, with no index to keep in step. Edits replace or insert single lines in memory,
 * and saving joins them all again, so untouched lines come back byte for byte. Load comes before
 * the edits: it discards whatever is in memory, and its failure flag is what stops a later Save
 * from overwriting a file that could not be read.
 */
#include "settings/ProfileFile.h"

#include "platform/FileReplace.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string::npos;

// Line feed is absent because Load splits the text at it; a carriage return inside a line can
// still occur and counts as blank.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// The length check keeps a lone quotation mark as it is, since it would otherwise match itself as
// both ends. Just one pair goes, which ValueText relies on.
std::string_view StripQuotes(std::string_view value)
{
    if (value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back())
        return value.substr(1, value.size() - 2);
    return value;
}

bool HasLineBreakOrNul(std::string_view text)
{
    // The length 3 is given because a view built from the bare literal would end at its NUL and
    // never search for it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The name of a section header line, or false when the line is not one.
bool SectionNameOf(std::string_view line, std::string_view& name)
{
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() != '[') return false;
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return false;
    // The text starts with '[', so the name's length is one less than the position of ']': in
    // "[Input]" that is at 6 and the name has 5 characters.
    name = Trim(text.substr(1, close - 1));
    return true;
}

bool IsCommentStart(char c)
{
    return c == ';' || c == '#';
}

// The key name of a key line and the offset where its value's text starts (after the blanks
// that follow '='), or false when the line is not a key line.
bool KeyOf(std::string_view line, std::string_view& name, std::size_t& valueStart)
{
    const std::string_view text = Trim(line);
    if (text.empty() || IsCommentStart(text.front()) || text.front() == '[') return false;
    // Searched in the untrimmed line, so that valueStart is an offset into the stored line, where
    // SetString cuts it. For "  Tempo = 90" the '=' is at 8 and the value starts at 10.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    name = Trim(line.substr(0, equals));
    if (name.empty()) return false;
    valueStart = equals + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart]))
        ++valueStart;
    return true;
}

bool IsContentLine(std::string_view line)
{
    const std::string_view text = Trim(line);
    return !text.empty() && !IsCommentStart(text.front());
}

// The text written for a value, quoted when reading would otherwise change it.
std::string ValueText(std::string_view value)
{
    // A value such as "a" with its own quotation marks gets a second pair, and reading takes off
    // the outer one alone. A blank at either end is protected the same way from Trim.
    const bool changedByTrim = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
    const bool changedByQuotes = StripQuotes(value).size() != value.size();
    if (changedByTrim || changedByQuotes) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

bool ReadAll(int fd, std::string& out)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            // A read interrupted by a signal is tried again; other errors end it, and Load then
            // drops the partial bytes.
            return false;
        }
    }
}

} // namespace

CProfileFile::CProfileFile(std::string path) : m_path(std::move(path)) {}

bool CProfileFile::Load()
{
    m_bom.clear();
    m_lines.clear();
    m_readFailed = false;

    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test below then refuses it before anything is read.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file leaves m_readFailed false, so the first Save can create it.
        if (errno == ENOENT) return true;
        m_readFailed = true;
        return false;
    }
    std::string bytes;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ReadAll(fd, bytes);
    ::close(fd);
    if (!ok) {
        m_readFailed = true;
        return false;
    }

    std::string_view rest(bytes);
    if (rest.substr(0, kBom.size()) == kBom) {
        m_bom = kBom;
        rest.remove_prefix(kBom.size());
    }
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        Line line;
        if (lf == std::string_view::npos) {
            line.text = rest;
            rest = {};
        } else {
            // The lf > 0 test guards the look at the character before. "a\r\nb" gives the line "a"
            // ending in "\r\n", then "b" with an empty ending.
            const bool crlf = lf > 0 && rest[lf - 1] == '\r';
            line.text = rest.substr(0, crlf ? lf - 1 : lf);
            line.ending = crlf ? "\r\n" : "\n";
            rest.remove_prefix(lf + 1);
        }
        m_lines.push_back(std::move(line));
    }
    return true;
}

std::size_t CProfileFile::FindSection(std::string_view section) const
{
    section = Trim(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view name;
        if (SectionNameOf(m_lines[i].text, name) && EqualNoCase(name, section)) return i;
    }
    return npos;
}

std::size_t CProfileFile::FindKey(std::size_t header, std::string_view key) const
{
    key = Trim(key);
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        std::string_view name;
        // Any header ends the search, even one that repeats the same section name, so a key under
        // the repeat is not found.
        if (SectionNameOf(m_lines[i].text, name)) break;
        std::size_t valueStart = 0;
        if (KeyOf(m_lines[i].text, name, valueStart) && EqualNoCase(name, key)) return i;
    }
    return npos;
}

bool CProfileFile::Find(std::string_view section, std::string_view key, std::string& value) const
{
    const std::size_t header = FindSection(section);
    if (header == npos) return false;
    const std::size_t line = FindKey(header, key);
    if (line == npos) return false;
    std::string_view name;
    std::size_t valueStart = 0;
    // FindKey has accepted this line already, so the result needs no check; the call is made for
    // valueStart.
    KeyOf(m_lines[line].text, name, valueStart);
    value = StripQuotes(Trim(std::string_view(m_lines[line].text).substr(valueStart)));
    return true;
}

std::string CProfileFile::GetString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    std::string value;
    if (!Find(section, key, value)) return std::string(defaultValue);
    return value;
}

int CProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const
{
    std::string value;
    // Emptiness is judged after the quotation marks are stripped, so Key="" also gives the
    // default, while Key=abc gives 0.
    if (!Find(section, key, value) || value.empty()) return defaultValue;
    return ProfileIntFromText(value);
}

std::string CProfileFile::NewLineEnding() const
{
    for (const Line& line : m_lines)
        if (!line.ending.empty()) return line.ending;
    return "\n";
}

bool CProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    // Everything is checked before m_lines is touched, so a refusal changes nothing. The empty
    // tests stand first because key.front() needs at least one character.
    if (section.empty() || key.empty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(key) ||
        HasLineBreakOrNul(value) || section.find(']') != std::string_view::npos ||
        key.find('=') != std::string_view::npos || IsCommentStart(key.front()) ||
        key.front() == '[')
        return false;

    const std::string text = ValueText(value);
    const std::string ending = NewLineEnding();
    const auto insertAfter = [&](std::size_t index, std::string newText) {
        // A line that gets a follower needs an ending of its own.
        if (index < m_lines.size() && m_lines[index].ending.empty()) m_lines[index].ending = ending;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index + 1),
                       Line{std::move(newText), ending});
    };

    const std::size_t header = FindSection(section);
    if (header == npos) {
        // Without an ending here, the new header would be joined to the text of the last line and
        // not be seen as a section.
        if (!m_lines.empty() && m_lines.back().ending.empty()) m_lines.back().ending = ending;
        m_lines.push_back(Line{"[" + std::string(section) + "]", ending});
        m_lines.push_back(Line{std::string(key) + "=" + text, ending});
        return true;
    }

    const std::size_t line = FindKey(header, key);
    if (line != npos) {
        std::string_view name;
        std::size_t valueStart = 0;
        KeyOf(m_lines[line].text, name, valueStart);
        // Keeping the front part preserves the name's spelling and the spacing: "Tempo = 90" set
        // to 120 becomes "Tempo = 120". The ending is stored apart and stays.
        m_lines[line].text = m_lines[line].text.substr(0, valueStart) + text;
        return true;
    }

    // Starting at the header puts the key directly under it when the section has no content lines.
    // With a header at 4, a key at 5, a blank at 6 and a comment at 7, last is 5 and the new line
    // becomes 6.
    std::size_t last = header;
    for (std::size_t i = header + 1; i < m_lines.size(); ++i) {
        std::string_view name;
        if (SectionNameOf(m_lines[i].text, name)) break;
        if (IsContentLine(m_lines[i].text)) last = i;
    }
    insertAfter(last, std::string(key) + "=" + text);
    return true;
}

bool CProfileFile::SetInt(std::string_view section, std::string_view key, int value)
{
    return SetString(section, key, std::to_string(value));
}

std::string CProfileFile::Text() const
{
    std::string text = m_bom;
    for (const Line& line : m_lines) {
        text += line.text;
        text += line.ending;
    }
    return text;
}

bool CProfileFile::Save() const
{
    return !m_readFailed && ReplaceFileContents(m_path, Text());
}

int ProfileIntFromText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint32_t value = 0;
    // Unsigned arithmetic makes overflow wrap instead of being undefined: 4294967297 ends as 1.
    // The sign is applied the same way, so "-7" becomes 4294967289, which as a 32-bit int is -7.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}
