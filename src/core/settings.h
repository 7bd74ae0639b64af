// The settings file "AquaProg.ini" in `AppFolder`: section "PATH" with the keys "FanDATA",
// "FanPATH", "DataPATH" and "F_Format", Shift-JIS text.
//
// Reading never fails ("" for a missing file, section or key). Writing keeps every other section,
// key and comment as it was, creates the file when missing, and replaces the file whole (a
// temporary file renamed over it). A value that holds a line break or that code page 932 cannot
// encode is refused.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ap {

inline constexpr char16_t kSettingsFileName[] = u"AquaProg.ini";
inline constexpr char16_t kSettingsSection[] = u"PATH";

// The value of `key` in `section` of folder + separator + "AquaProg.ini", cut to 1023 bytes and at
// the first NUL; "" when the file, the section or the key is missing.
std::u16string ReadIniValue(std::u16string_view section, std::u16string_view key, std::u16string_view folder);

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
// when the file cannot be written.
void WriteIniValue(std::u16string_view key, std::u16string_view value, std::u16string_view folder);

}  // namespace ap
