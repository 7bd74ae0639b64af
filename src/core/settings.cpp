#include "core/settings.h"

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace ap {
namespace {

// The reader and the writer work on the file's bytes, not on decoded text, so that the writer can
// give back every line it does not touch byte for byte. Walking the bytes character by character
// (a lead byte takes its trail byte with it) keeps "[", "]" and "=" from being found inside a
// double-byte character: "]" (0x5D) and "[" (0x5B) are valid trail bytes in code page 932.

constexpr size_t kValueBufferBytes = 1024;  // the private-profile read buffer, NUL included

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Blanks around names and values; no trail byte is one of these, so cutting them is safe.
bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsIniBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsIniBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Byte offset of the first / last `c` that starts a character of `s`; npos when there is none.
size_t FindFirstChar(std::string_view s, char c) {
    for (size_t i = 0; i < s.size();) {
        if (s[i] == c) return i;
        i += (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    return std::string_view::npos;
}

size_t FindLastChar(std::string_view s, char c) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == c) found = i;
        i += (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    }
    return found;
}

// Names compare without regard to letter case, as the platform compares profile names: the
// basic Latin letters and the full-width, Greek and Cyrillic letters of code page 932.
char16_t FoldCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c >= u'\uFF21' && c <= u'\uFF3A') return static_cast<char16_t>(c + 0x20);
    if (c >= u'\u0391' && c <= u'\u03A9' && c != u'\u03A2') return static_cast<char16_t>(c + 0x20);
    if (c >= u'\u0410' && c <= u'\u042F') return static_cast<char16_t>(c + 0x20);
    if (c == u'\u0401') return u'\u0451';
    return c;
}

bool SameName(std::string_view bytes, std::u16string_view name) {
    std::u16string decoded = DecodeCp932(bytes);
    if (decoded.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (FoldCase(decoded[i]) != FoldCase(name[i])) return false;
    return true;
}

struct IniLine {
    size_t begin = 0;       // first byte of the line
    size_t contentEnd = 0;  // first byte of its line end (or of the next line when it has none)
    size_t end = 0;         // first byte of the next line
    std::string_view content;
};

// Lines ending at CR LF, LF or CR, each with the place of its line end. CR and LF are never trail
// bytes, so splitting on bytes is safe.
std::vector<IniLine> ScanLines(std::string_view bytes) {
    std::vector<IniLine> lines;
    size_t i = 0;
    while (i < bytes.size()) {
        IniLine line;
        line.begin = i;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
        line.contentEnd = i;
        if (i < bytes.size()) i += (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
        line.end = i;
        line.content = bytes.substr(line.begin, line.contentEnd - line.begin);
        lines.push_back(line);
    }
    return lines;
}

// A section heading: after leading blanks a "[", and a "]" later in the line; the name lies between
// the "[" and the last "]" (anything after that "]" is ignored). A "[" line without "]" is no
// heading.
std::optional<std::string_view> SectionName(std::string_view content) {
    std::string_view s = TrimBlanks(content);
    if (s.empty() || s.front() != '[') return std::nullopt;
    size_t close = FindLastChar(s, ']');
    if (close == std::string_view::npos || close == 0) return std::nullopt;
    return s.substr(1, close - 1);
}

struct KeyLine {
    std::string_view name;   // trimmed
    size_t valueStart = 0;   // offset in the line of the first byte after "="
};

// A key line holds an "=" that starts a character; lines without one (comments, garbage) are not
// keys and never match.
std::optional<KeyLine> KeyOf(std::string_view content) {
    size_t eq = FindFirstChar(content, '=');
    if (eq == std::string_view::npos) return std::nullopt;
    KeyLine k;
    k.name = TrimBlanks(content.substr(0, eq));
    k.valueStart = eq + 1;
    return k;
}

// Where a key of a section was found, or where the section ends.
struct Located {
    std::optional<size_t> keyLine;          // index of the line holding the key
    std::optional<size_t> firstSectionTail;  // index of the last non-blank line of the first
                                            // matching section (its heading when it has no other)
};

// The first occurrence of `key` in any section named `section`, in file order; lines before the
// first heading belong to no section.
Located Locate(const std::vector<IniLine>& lines, std::u16string_view section, std::u16string_view key) {
    Located at;
    bool inSection = false;
    bool inFirstSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view content = lines[i].content;
        if (auto name = SectionName(content)) {
            inSection = SameName(*name, section);
            inFirstSection = inSection && !at.firstSectionTail;
            if (inFirstSection) at.firstSectionTail = i;
            continue;
        }
        if (!inSection) continue;
        if (inFirstSection && !TrimBlanks(content).empty()) at.firstSectionTail = i;
        if (auto k = KeyOf(content); k && !k->name.empty() && SameName(k->name, key)) {
            at.keyLine = i;
            return at;
        }
    }
    return at;
}

// The value as the platform's read gives it: blanks around it cut, one pair of matching quotes
// around it removed, cut to what the 1024-byte buffer holds (1023 bytes and the NUL; a double-byte
// character that would be split by the cut is left out whole), then cut at the first NUL.
std::string ValueBytes(std::string_view raw) {
    std::string_view v = TrimBlanks(raw);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    size_t keep = 0;
    while (keep < v.size()) {
        size_t width = (IsLeadByte(static_cast<unsigned char>(v[keep])) && keep + 1 < v.size()) ? 2 : 1;
        if (keep + width > kValueBufferBytes - 1) break;
        keep += width;
    }
    v = v.substr(0, keep);
    size_t nul = v.find('\0');
    if (nul != std::string_view::npos) v = v.substr(0, nul);
    return std::string(v);
}

std::u16string SettingsPath(std::u16string_view folder) { return JoinPath(folder, kSettingsFileName); }

std::string EncodeOrRefuse(std::u16string_view text) {
    for (char16_t c : text)
        if (c == u'\r' || c == u'\n') throw SettingsValueRefused(u"設定値に改行を含めることはできません。");
    auto bytes = EncodeCp932(text);
    if (!bytes) throw SettingsValueRefused(u"設定値にShift-JISで表せない文字が含まれています。");
    return *bytes;
}

}  // namespace

SettingsValueRefused::SettingsValueRefused(std::u16string message)
    : std::runtime_error(ToUtf8(message)), message_(std::move(message)) {}

bool SettingsFileTooLarge(std::u16string_view folder) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(ToFsPath(SettingsPath(folder)), ec);
    return !ec && size > kMaxSettingsFileBytes;
}

std::u16string ReadIniValue(std::u16string_view section, std::u16string_view key, std::u16string_view folder) {
    const IniKey one{section, key};
    return ReadIniValues({&one, 1}, folder).front();
}

std::vector<std::u16string> ReadIniValues(std::span<const IniKey> keys, std::u16string_view folder) {
    std::vector<std::u16string> values(keys.size());
    std::string bytes;
    try {
        bytes = ReadWholeFile(SettingsPath(folder));
    } catch (const AppError&) {
        return values;
    }
    if (bytes.size() > kMaxSettingsFileBytes) return values;
    const std::vector<IniLine> lines = ScanLines(bytes);
    for (size_t i = 0; i < keys.size(); ++i) {
        const Located at = Locate(lines, keys[i].Section, keys[i].Key);
        if (!at.keyLine) continue;
        const std::string_view content = lines[*at.keyLine].content;
        values[i] = DecodeCp932(ValueBytes(content.substr(KeyOf(content)->valueStart)));
    }
    return values;
}

void WriteIniValue(std::u16string_view key, std::u16string_view value, std::u16string_view folder) {
    WriteIniValue(kSettingsSection, key, value, folder);
}

namespace {

// `old` with key = value set in `section`, as WriteIniValue describes.
std::string WithIniValue(const std::string& old, std::u16string_view section, std::u16string_view key,
                         std::u16string_view value) {
    // The platform's write takes the value as a C string: it ends at the first NUL.
    std::u16string_view written = value.substr(0, std::min(value.find(u'\0'), value.size()));
    std::string valueBytes = EncodeOrRefuse(written);
    // Keys are the program's own names; one that could not be read back is a fault of the caller.
    std::string keyBytes = EncodeOrRefuse(key);
    if (TrimBlanks(keyBytes).empty() || FindFirstChar(keyBytes, '=') != std::string::npos ||
        keyBytes.find('\0') != std::string::npos || SectionName(keyBytes))
        throw SettingsValueRefused(u"設定項目名が正しくありません。");

    std::vector<IniLine> lines = ScanLines(old);
    Located at = Locate(lines, section, key);
    std::string out;
    out.reserve(old.size() + keyBytes.size() + valueBytes.size() + 16);
    if (at.keyLine) {
        // Keep the key as the file spells it and the blanks around "=", replace the value only.
        const IniLine& line = lines[*at.keyLine];
        size_t valueStart = line.begin + KeyOf(line.content)->valueStart;
        while (valueStart < line.contentEnd && IsIniBlank(old[valueStart])) ++valueStart;
        out.append(old, 0, valueStart);
        out += valueBytes;
        out.append(old, line.contentEnd, std::string::npos);
    } else if (at.firstSectionTail) {
        const IniLine& tail = lines[*at.firstSectionTail];
        out.append(old, 0, tail.end);
        if (tail.end == tail.contentEnd) out += "\r\n";  // the last line of the file had no line end
        out += keyBytes + "=" + valueBytes + "\r\n";
        out.append(old, tail.end, std::string::npos);
    } else {
        out = old;
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
        out += "[" + EncodeOrRefuse(section) + "]\r\n" + keyBytes + "=" + valueBytes + "\r\n";
    }
    return out;
}

}  // namespace

void WriteIniValue(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                   std::u16string_view folder) {
    const IniValue one{section, key, value};
    WriteIniValues({&one, 1}, folder);
}

void WriteIniValues(std::span<const IniValue> values, std::u16string_view folder) {
    if (values.empty()) return;
    // A refused value or key is told before the file is looked at.
    for (const IniValue& v : values) WithIniValue(std::string(), v.Section, v.Key, v.Value);
    std::u16string path = SettingsPath(folder);
    std::string old;
    try {
        old = ReadWholeFile(path);
    } catch (const AppError& e) {
        // A missing file is created; anything else (a folder in its place, no access) must not be
        // overwritten blindly.
        if (e.number() != kFileNotFound) throw;
    }
    if (old.size() > kMaxSettingsFileBytes) throw AppError(kPathFileAccess, kSettingsFileTooLarge);
    // Every value is set in memory first: a refused one leaves the file as it was.
    for (const IniValue& v : values) old = WithIniValue(old, v.Section, v.Key, v.Value);
    WriteFileAtomically(path, old);
}

}  // namespace ap
