#include "core/text.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace ap {
namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// One conversion handle per direction and thread; iconv_open is far slower than a conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        return cd_;
    }

private:
    iconv_t cd_;
};

Converter& Decoder() {
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}
Converter& Encoder() {
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

// What iconv makes of one byte or one pair of bytes, learnt once for the whole process: a race
// file uses a few hundred of the code page's characters, each thousands of times, and a table
// look-up is far faster than a conversion. 0 means not yet asked; the answers are the same in
// every thread, so a relaxed store of one answer over another changes nothing.
constexpr std::uint32_t kUnknown = 0;
constexpr std::uint32_t kInvalid = 1;    // no character starts here: U+FFFD, go on with the next byte
constexpr std::uint32_t kLead = 2;       // a single byte that needs its trail byte
constexpr std::uint32_t kChar = 0x10000; // kChar | the character

std::uint32_t AskIconv(const char* bytes, size_t n) {
    iconv_t cd = Decoder().get();
    char* in = const_cast<char*>(bytes);
    size_t inLeft = n;
    char buffer[8];
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (rc != static_cast<size_t>(-1) && inLeft == 0 && sizeof buffer - outLeft == 2)
        return kChar | (static_cast<unsigned char>(buffer[0]) | (static_cast<unsigned char>(buffer[1]) << 8));
    return rc == static_cast<size_t>(-1) && errno == EINVAL ? kLead : kInvalid;
}

std::uint32_t Learnt(std::atomic<std::uint32_t>& entry, const char* bytes, size_t n) {
    std::uint32_t answer = entry.load(std::memory_order_relaxed);
    if (answer == kUnknown) {
        answer = AskIconv(bytes, n);
        entry.store(answer, std::memory_order_relaxed);
    }
    return answer;
}

std::atomic<std::uint32_t> singleBytes[256];
std::atomic<std::uint32_t> bytePairs[65536];

// Decodes a run of bytes that begins with one above 0x7F, as iconv does: a byte that starts no
// character, or a lead byte whose trail is missing or does not fit, becomes U+FFFD and decoding
// goes on with the next byte.
char16_t* DecodeMixed(const unsigned char* p, const unsigned char* end, char16_t* out) {
    while (p < end) {
        const std::uint32_t single = Learnt(singleBytes[*p], reinterpret_cast<const char*>(p), 1);
        if (single == kLead && p + 1 < end) {
            const std::uint32_t pair = Learnt(bytePairs[p[0] << 8 | p[1]], reinterpret_cast<const char*>(p), 2);
            if (pair & kChar) {
                *out++ = static_cast<char16_t>(pair & 0xFFFF);
                p += 2;
                continue;
            }
        }
        *out++ = (single & kChar) ? static_cast<char16_t>(single & 0xFFFF) : kReplacement;
        ++p;
    }
    return out;
}

bool IsLineEnd(unsigned char b) { return b == '\r' || b == '\n'; }

// The end of the run of bytes above 0x7F that begins at `p`. A lead byte takes its trail byte
// along, which may lie in the ASCII range, but never a line end: CR and LF are no trail bytes, so
// a lead byte before one decodes as U+FFFD whether the text is read whole or line by line.
const unsigned char* RunEnd(const unsigned char* p, const unsigned char* end) {
    while (p < end && *p >= 0x80) {
        const unsigned char b = *p;
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        p += (lead && p + 1 < end && !IsLineEnd(p[1])) ? 2 : 1;
    }
    return p;
}

// Whether the eight bytes at `p` are all ASCII and, with `lineEnds`, none of them is CR or LF:
// a word at a time, as most of a race file is.
bool PlainAsciiWord(const unsigned char* p, bool lineEnds) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    // Non-zero exactly when some byte of v is zero.
    const auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    std::uint64_t found = w & kHigh;
    if (lineEnds) found |= zeroByte(w ^ (kOnes * '\n')) | zeroByte(w ^ (kOnes * '\r'));
    return found == 0;
}

// The eight ASCII bytes at `p` as eight characters at `out` (little-endian, as the x86 and ARM
// machines the program runs on are).
void WidenAsciiWord(const unsigned char* p, char16_t* out) {
    static_assert(std::endian::native == std::endian::little);
    const auto widen = [](std::uint64_t x) {
        x = (x | x << 16) & 0x0000FFFF0000FFFFULL;
        return (x | x << 8) & 0x00FF00FF00FF00FFULL;
    };
    std::uint32_t half[2];
    std::memcpy(half, p, sizeof half);
    const std::uint64_t chars[2] = {widen(half[0]), widen(half[1])};
    std::memcpy(out, chars, sizeof chars);
}

// Decodes [p, end) into `out` (room for one character per byte). Most of every race file is
// ASCII: it is copied straight and only the rest is decoded. With `lineEnd` given, CR LF, LF and
// CR are not copied: `lineEnd(out)` is called at each instead.
template <class LineEnd>
char16_t* Decode(const unsigned char* p, const unsigned char* end, char16_t* out, LineEnd lineEnd) {
    constexpr bool kLines = !std::is_same_v<LineEnd, std::nullptr_t>;
    while (p < end) {
        if (end - p >= 8 && PlainAsciiWord(p, kLines)) {
            WidenAsciiWord(p, out);
            out += 8;
            p += 8;
            continue;
        }
        const unsigned char b = *p;
        if (b >= 0x80) {
            const unsigned char* e = RunEnd(p, end);
            out = DecodeMixed(p, e, out);
            p = e;
        } else if (kLines && IsLineEnd(b)) {
            if constexpr (kLines) lineEnd(out);
            p += (b == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        } else {
            *out++ = b;
            ++p;
        }
    }
    return out;
}

const unsigned char* Bytes(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

}  // namespace

std::u16string DecodeCp932(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    char16_t* end = Decode(Bytes(bytes), Bytes(bytes) + bytes.size(), out.data(), nullptr);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

void DecodeCp932Lines(std::string_view bytes, std::u16string& text, std::vector<std::uint32_t>& starts) {
    // Decoded into a buffer of one character per byte that nothing fills first, then kept at its
    // size.
    const std::size_t from = text.size();
    const std::unique_ptr<char16_t[]> buffer(new char16_t[bytes.size() + 1]);
    char16_t* end = Decode(Bytes(bytes), Bytes(bytes) + bytes.size(), buffer.get(), [&](char16_t* at) {
        starts.push_back(static_cast<std::uint32_t>(from + static_cast<std::size_t>(at - buffer.get())));
    });
    // A last line without its end is a line too.
    if (!bytes.empty() && !IsLineEnd(static_cast<unsigned char>(bytes.back())))
        starts.push_back(static_cast<std::uint32_t>(from + static_cast<std::size_t>(end - buffer.get())));
    text.append(buffer.get(), end);
}

std::optional<std::string> EncodeCp932(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    std::vector<char> le(text.size() * 2);
    bool ascii = true;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0x80) ascii = false;
        le[2 * i] = static_cast<char>(text[i] & 0xFF);
        le[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    if (ascii) {
        for (char16_t c : text) out.push_back(static_cast<char>(c));
        return out;
    }
    iconv_t cd = Encoder().get();
    char* in = le.data();
    size_t inLeft = le.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, sizeof buffer - outLeft);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) return std::nullopt;
    }
    return out;
}

std::string EncodeCp932Lenient(std::u16string_view text) {
    if (auto whole = EncodeCp932(text)) return *whole;
    std::string out;
    for (char16_t c : text) {
        auto one = EncodeCp932(std::u16string_view(&c, 1));
        out += one ? *one : std::string("?");
    }
    return out;
}

std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    auto cont = [&](size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && cont(i + 1)) {
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            i += 3;
        } else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            i += 4;
        } else {
            cp = kReplacement;
            i += 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view t) {
    std::string out;
    out.reserve(t.size() * 3);
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t cp = t[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string_view MidView(std::u16string_view text, int start, int length) {
    if (length <= 0) return {};
    if (start < 1) {
        length -= 1 - start;
        start = 1;
        if (length <= 0) return {};
    }
    size_t from = static_cast<size_t>(start - 1);
    if (from >= text.size()) return {};
    return std::u16string_view(text.data() + from, std::min(text.size() - from, static_cast<size_t>(length)));
}

std::u16string Mid(std::u16string_view text, int start, int length) { return std::u16string(MidView(text, start, length)); }

std::u16string MidFrom(std::u16string_view text, int start) {
    if (start < 1) start = 1;
    size_t from = static_cast<size_t>(start - 1);
    if (from >= text.size()) return {};
    return std::u16string(text.substr(from));
}

std::u16string Left(std::u16string_view text, int length) { return Mid(text, 1, length); }

std::u16string Right(std::u16string_view text, int length) {
    if (length <= 0) return {};
    size_t n = std::min(text.size(), static_cast<size_t>(length));
    return std::u16string(text.substr(text.size() - n));
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\u3000'; }

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

std::u16string LowerAscii(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower) c = LowerAscii(c);
    return lower;
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::u16string_view TrimLeftView(std::u16string_view t) {
    size_t b = 0;
    while (b < t.size() && IsBlank(t[b])) ++b;
    return t.substr(b);
}
std::u16string_view TrimRightView(std::u16string_view t) {
    size_t e = t.size();
    while (e > 0 && IsBlank(t[e - 1])) --e;
    return t.substr(0, e);
}
std::u16string_view TrimView(std::u16string_view t) { return TrimLeftView(TrimRightView(t)); }
std::u16string TrimLeft(std::u16string_view t) { return std::u16string(TrimLeftView(t)); }
std::u16string TrimRight(std::u16string_view t) { return std::u16string(TrimRightView(t)); }
std::u16string Trim(std::u16string_view t) { return std::u16string(TrimView(t)); }

bool EndsWith(std::u16string_view text, std::u16string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool StartsWith(std::u16string_view text, std::u16string_view head) {
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

double ReadNumber(std::u16string_view t) {
    size_t i = 0;
    while (i < t.size() && IsBlank(t[i])) ++i;
    std::string digits;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) digits.push_back(static_cast<char>(t[i++]));
    bool any = false, point = false;
    int count = 0, decimals = 0;
    std::uint64_t value = 0;
    for (; i < t.size(); ++i) {
        char16_t c = t[i];
        if (c >= u'0' && c <= u'9') {
            digits.push_back(static_cast<char>(c));
            any = true;
            value = value * 10 + static_cast<unsigned>(c - u'0');
            ++count;
            decimals += point;
        } else if (c == u'.' && !point) {
            digits.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    if (!any) return 0.0;
    // Up to 15 digits the digits make an exact double and so does the power of ten: one division
    // rounds as strtod does, and the race files' numbers never need the slow path.
    if (count <= 15) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double v = static_cast<double>(value) / kPowers[decimals];
        return digits[0] == '-' ? -v : v;
    }
    return std::strtod(digits.c_str(), nullptr);
}

long long ReadInteger(std::u16string_view text) {
    double v = ReadNumber(text);
    if (!(v < 9.2e18 && v > -9.2e18)) return 0;
    return static_cast<long long>(v);
}

namespace {

// The decimal digits of |value| rounded to 15 significant digits: digits without leading zeros and
// the power of ten of the first digit. Zero gives "0" with exponent 0.
struct Decimal {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

Decimal ToDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value) && value != 0.0;
    if (value == 0.0 || !std::isfinite(value)) {
        d.digits = "0";
        return d;
    }
    // A whole number of at most 15 digits is its own 15-digit form (amounts of money, counts).
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        d.digits = std::to_string(static_cast<long long>(std::fabs(value)));
        d.exponent = static_cast<int>(d.digits.size()) - 1;
        while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
        return d;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: D.DDDDDDDDDDDDDDe±XX
    std::string s(buf);
    size_t e = s.find('e');
    d.digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.exponent = std::atoi(s.c_str() + e + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

}  // namespace

std::u16string NumberText(double value) {
    Decimal d = ToDecimal(value);
    std::string out = d.negative ? "-" : " ";
    const int n = static_cast<int>(d.digits.size());
    if (d.digits == "0") {
        out += "0";
    } else if (d.exponent >= 15 || d.exponent < -15) {
        out += d.digits.substr(0, 1);
        if (n > 1) out += "." + d.digits.substr(1);
        char ex[16];
        std::snprintf(ex, sizeof ex, "E%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
        out += ex;
    } else if (d.exponent < 0) {
        out += "." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    } else if (n <= d.exponent + 1) {
        out += d.digits + std::string(static_cast<size_t>(d.exponent + 1 - n), '0');
    } else {
        out += d.digits.substr(0, static_cast<size_t>(d.exponent + 1)) + "." +
               d.digits.substr(static_cast<size_t>(d.exponent + 1));
    }
    return FromUtf8(out);
}

std::u16string FormatNumber(double value, std::u16string_view pattern) {
    size_t point = pattern.find(u'.');
    std::u16string_view intPart = pattern.substr(0, point);
    int decimals = 0;
    if (point != std::u16string_view::npos)
        for (char16_t c : pattern.substr(point + 1))
            if (c == u'0' || c == u'#') ++decimals;
    int minInt = 0;
    bool grouping = false;
    for (char16_t c : intPart) {
        if (c == u'0') ++minInt;
        if (c == u',') grouping = true;
    }

    // Round half away from zero on the 15-digit decimal form.
    Decimal d = ToDecimal(value);
    std::string intDigits, fracDigits;
    {
        // Place the digits on a fixed grid: integer digits then `decimals` fraction digits + 1.
        std::string all;  // digits of the value scaled to 10^(decimals+1)
        int scaleExp = d.exponent + decimals + 1;  // position count of the integer of value*10^(decimals+1)
        if (d.digits == "0" || scaleExp < 0) {
            all = "0";
        } else {
            all = d.digits;
            if (static_cast<int>(all.size()) < scaleExp + 1)
                all += std::string(static_cast<size_t>(scaleExp + 1) - all.size(), '0');
            else
                all.resize(static_cast<size_t>(scaleExp + 1));
        }
        // `all` is value*10^(decimals+1) truncated; the last digit decides the rounding.
        int last = all.back() - '0';
        all.pop_back();
        if (all.empty()) all = "0";
        if (last >= 5) {
            int i = static_cast<int>(all.size()) - 1;
            while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
            if (i < 0) all.insert(all.begin(), '1');
            else ++all[static_cast<size_t>(i)];
        }
        if (static_cast<int>(all.size()) < decimals + 1)
            all.insert(0, static_cast<size_t>(decimals + 1) - all.size(), '0');
        intDigits = all.substr(0, all.size() - static_cast<size_t>(decimals));
        fracDigits = all.substr(all.size() - static_cast<size_t>(decimals));
        while (intDigits.size() > 1 && intDigits[0] == '0') intDigits.erase(0, 1);
    }
    if (intDigits == "0") intDigits.clear();
    if (static_cast<int>(intDigits.size()) < minInt)
        intDigits.insert(0, static_cast<size_t>(minInt) - intDigits.size(), '0');
    if (grouping && intDigits.size() > 3) {
        std::string grouped;
        int count = 0;
        for (auto it = intDigits.rbegin(); it != intDigits.rend(); ++it) {
            if (count && count % 3 == 0) grouped.insert(grouped.begin(), ',');
            grouped.insert(grouped.begin(), *it);
            ++count;
        }
        intDigits = grouped;
    }
    bool allZero = intDigits.find_first_not_of("0,") == std::string::npos &&
                   fracDigits.find_first_not_of('0') == std::string::npos;
    std::string out = (d.negative && !allZero) ? "-" : "";
    out += intDigits;
    if (decimals > 0) out += "." + fracDigits;
    return FromUtf8(out);
}

std::u16string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return FromUtf8(buf);
}

std::u16string IntegerText(long long n) { return FromUtf8(std::to_string(n)); }

}  // namespace ap
