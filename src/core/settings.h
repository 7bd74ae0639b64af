// The settings file "AquaProg.ini" in `AppFolder`: section "PATH" with the keys "FanDATA",
// "FanPATH", "DataPATH" and "F_Format", Shift-JIS text.
//
// Reading never fails ("" for a missing file, section or key). Writing keeps every other section,
// key and comment as it was, creates the file when missing, and replaces the file whole (a
// temporary file renamed over it). A value that holds a line break or that code page 932 cannot
// encode is refused.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

inline constexpr char16_t kSettingsFileName[] = u"AquaProg.ini";
inline constexpr char16_t kSettingsSection[] = u"PATH";
// A settings file holds a few short lines; a larger one is refused (never read, never rewritten).
inline constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;
inline constexpr char16_t kSettingsFileTooLarge[] =
    u"AquaProg.iniファイルが大きすぎます（1 MB を超えています）。ファイルの内容を確認してください。";

// True when folder + separator + "AquaProg.ini" is a file larger than kMaxSettingsFileBytes.
bool SettingsFileTooLarge(std::u16string_view folder);

// The value of `key` in `section` of folder + separator + "AquaProg.ini", cut to 1023 bytes and at
// the first NUL; "" when the file, the section or the key is missing, and when the file is larger
// than kMaxSettingsFileBytes.
//
// As the platform's profile read does: section and key names compare without regard to letter
// case; blanks around the key and the value are cut and one pair of matching quotes around the
// value is removed; lines end at CR LF, LF or CR; the first occurrence of the key in a section of
// that name wins. Lines before the first heading, lines without "=" and a "[" line without "]"
// hold no key. A double-byte character that the 1023-byte cut would split is left out whole.
std::u16string ReadIniValue(std::u16string_view section, std::u16string_view key, std::u16string_view folder);

struct IniKey {
    std::u16string_view Section, Key;
};
// The values of several keys, as ReadIniValue reads each, from one reading of the file.
std::vector<std::u16string> ReadIniValues(std::span<const IniKey> keys, std::u16string_view folder);

// A refused value; `what()` is the message for the user (UTF-8), `message()` the same text.
class SettingsValueRefused : public std::runtime_error {
public:
    explicit SettingsValueRefused(std::u16string message);
    const std::u16string& message() const { return message_; }

private:
    std::u16string message_;
};

// Writes key = value into section "PATH" of folder + separator + "AquaProg.ini". Raises
// SettingsValueRefused for a value with a line break or without a code page 932 form, and AppError
// when the file cannot be read or written or is larger than kMaxSettingsFileBytes (it is then left
// as it is).
//
// The first occurrence of the key (the one ReadIniValue finds) gets the new value, keeping its
// spelling, the blanks around "=" and its line end; a missing key goes after the last non-blank
// line of the first "PATH" section; a missing section goes at the end of the file. New lines end
// in CR LF. The value ends at its first NUL, as a C-string write would.
void WriteIniValue(std::u16string_view key, std::u16string_view value, std::u16string_view folder);
// The same in another section of the file (found and added alike).
void WriteIniValue(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                   std::u16string_view folder);

struct IniValue {
    std::u16string_view Section, Key, Value;
};
// Several values, each set as WriteIniValue sets it, in order, with one replacement of the file:
// when any value is refused or the file cannot be written, none is written.
void WriteIniValues(std::span<const IniValue> values, std::u16string_view folder);

}  // namespace ap
