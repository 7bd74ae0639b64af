// The text rules of the whole system, in one place.
//
// Inside the engine text is UTF-16 (std::u16string): every character of code page 932 is one code
// unit, so the 1-based character columns of the race files are plain index arithmetic. This unit
// owns the code-page-932 conversion, the column cut, trimming, lenient number reading, the number
// text with a leading blank and the display patterns. Nothing else converts or formats numbers.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ap {

// A std::u16string made for a call (an rvalue). Readers that return views into the line they were
// given refuse it at compile time: the views would outlive the string. A named string, a reference
// to one or a literal is fine.
template <class T>
concept TemporaryString = std::same_as<T, std::u16string>;

// Code page 932 (Shift-JIS as Windows writes it). Decoding never fails: a byte that starts no valid
// character becomes U+FFFD and decoding goes on with the next byte.
std::u16string DecodeCp932(std::string_view bytes);
// A whole file: its characters without the line ends are appended to `text`, and where each line
// ends (an offset into `text`) to `starts`. Lines end at CR LF, LF or CR; a last line without its
// end is a line. The characters of every line are those `DecodeCp932` gives for the line alone.
void DecodeCp932Lines(std::string_view bytes, std::u16string& text, std::vector<std::uint32_t>& starts);
// Strict encoding: nullopt when a character has no code page 932 form.
std::optional<std::string> EncodeCp932(std::u16string_view text);
// Lenient encoding for files the program writes from texts it read itself: a character without a
// code page 932 form becomes "?".
std::string EncodeCp932Lenient(std::u16string_view text);

// UTF-8 for file names and the toolkit.
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

// Characters from 1-based position `start`, at most `length` of them; safe past the end of the
// text (yields what exists, possibly nothing). A start below 1 counts from 1.
std::u16string Mid(std::u16string_view text, int start, int length);
// The same as a view into `text`, valid while the text lives (for readers that keep nothing).
std::u16string_view MidView(std::u16string_view text, int start, int length);
// Characters from 1-based position `start` to the end.
std::u16string MidFrom(std::u16string_view text, int start);
std::u16string Left(std::u16string_view text, int length);
std::u16string Right(std::u16string_view text, int length);

// The basic Latin capitals A-Z as small letters; every other character stays as it is.
char16_t LowerAscii(char16_t c);
std::u16string LowerAscii(std::u16string_view text);
std::string LowerAscii(std::string_view text);

// Blanks are U+0020 and the ideographic space U+3000.
bool IsBlank(char16_t c);
std::u16string Trim(std::u16string_view text);
std::u16string TrimLeft(std::u16string_view text);
std::u16string TrimRight(std::u16string_view text);
// The same as views into `text`.
std::u16string_view TrimView(std::u16string_view text);
std::u16string_view TrimLeftView(std::u16string_view text);
std::u16string_view TrimRightView(std::u16string_view text);
bool EndsWith(std::u16string_view text, std::u16string_view tail);
bool StartsWith(std::u16string_view text, std::u16string_view head);

// Lenient number reading: leading blanks are skipped; a sign, digits, one decimal point and digits
// are read; reading stops at the first character that cannot continue the number. An empty or
// non-numeric text reads as 0. Never fails.
double ReadNumber(std::u16string_view text);
// The same, truncated toward zero to an integer (for counts, numbers and positions).
long long ReadInteger(std::u16string_view text);

// A number written without a pattern: one leading blank when not negative, the shortest decimal
// form with up to 15 significant digits, and no zero before the point below 1
// (52.3 -> " 52.3", 0.5 -> " .5", -0.25 -> "-.25", 7 -> " 7").
std::u16string NumberText(double value);

// A number written with one of the display patterns "#0.00", "#.00", "##.0", "0.00", "#,###,##0",
// "###,###,##0" (or any pattern of '#', '0', ',' and one '.'): '0' forces a digit, '#' shows one
// only when needed, a ',' in the integer part groups by thousands. Rounding is half away from
// zero on the decimal value (1.005 as "0.00" is 1.01).
std::u16string FormatNumber(double value, std::u16string_view pattern);

// Two-digit zero-padded number (venue numbers "01".."24").
std::u16string TwoDigits(int n);
// Integer text without a leading blank ("4321").
std::u16string IntegerText(long long n);

}  // namespace ap
