#include "core/text.h"

#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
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

void AppendUtf16Le(std::u16string& out, const char* bytes, size_t n) {
    for (size_t i = 0; i + 1 < n; i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
}

// Decodes a run that holds at least one byte above 0x7F.
void DecodeMixed(std::string_view bytes, std::u16string& out) {
    iconv_t cd = Decoder().get();
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        AppendUtf16Le(out, buffer, sizeof buffer - outLeft);
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ: an invalid sequence; EINVAL: a lead byte cut off by the end of the text.
            out.push_back(kReplacement);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace

std::u16string DecodeCp932(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    // Most of every race file is ASCII: copy it straight and hand only the rest to iconv.
    while (i < bytes.size()) {
        size_t j = i;
        while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
        for (size_t k = i; k < j; ++k) out.push_back(static_cast<char16_t>(bytes[k]));
        if (j == bytes.size()) break;
        size_t e = j;
        while (e < bytes.size()) {
            unsigned char b = static_cast<unsigned char>(bytes[e]);
            if (b < 0x80) break;
            // a lead byte takes its trail byte along, which may lie in the ASCII range
            e += ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
        }
        if (e > bytes.size()) e = bytes.size();
        DecodeMixed(bytes.substr(j, e - j), out);
        i = e;
    }
    return out;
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

std::u16string Mid(std::u16string_view text, int start, int length) {
    if (length <= 0) return {};
    if (start < 1) {
        length -= 1 - start;
        start = 1;
        if (length <= 0) return {};
    }
    size_t from = static_cast<size_t>(start - 1);
    if (from >= text.size()) return {};
    return std::u16string(text.substr(from, static_cast<size_t>(length)));
}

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

std::u16string TrimLeft(std::u16string_view t) {
    size_t b = 0;
    while (b < t.size() && IsBlank(t[b])) ++b;
    return std::u16string(t.substr(b));
}

std::u16string TrimRight(std::u16string_view t) {
    size_t e = t.size();
    while (e > 0 && IsBlank(t[e - 1])) --e;
    return std::u16string(t.substr(0, e));
}

std::u16string Trim(std::u16string_view t) { return TrimLeft(TrimRight(t)); }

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
    for (; i < t.size(); ++i) {
        char16_t c = t[i];
        if (c >= u'0' && c <= u'9') {
            digits.push_back(static_cast<char>(c));
            any = true;
        } else if (c == u'.' && !point) {
            digits.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    if (!any) return 0.0;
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
