#include "core/text.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cerrno>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>

#include "core/errors.h"
#include "core/text_lines.h"

using namespace ap;

TEST(Cp932, DecodesMixedTextAndKeepsOneUnitPerCharacter) {
    // "01桐生ｱ" + a double-byte character whose trail byte is in the ASCII range (ソ = 0x83 0x5C)
    std::string bytes = "01\x8B\xCB\x90\xB6\xB1\x83\x5C" "A";
    std::u16string text = DecodeCp932(bytes);
    EXPECT_EQ(text, u"01桐生ｱソA");
    EXPECT_EQ(Mid(text, 3, 2), u"桐生");
}

TEST(Cp932, UndecodableBytesBecomeReplacementCharacters) {
    EXPECT_EQ(DecodeCp932(std::string("A\x80" "B")), u"A\uFFFDB");
    EXPECT_EQ(DecodeCp932(std::string("A\x81")), u"A\uFFFD");  // lead byte cut off by the end
    EXPECT_EQ(DecodeCp932(std::string("\xFF\xFF")), u"\uFFFD\uFFFD");
}

namespace {

// Decoding by iconv itself, what the decoder's learnt tables must give for every input. ASCII is
// copied; each run of bytes above 0x7F (a lead byte taking its trail byte along, which may be
// ASCII) goes to iconv, where an invalid or cut-off sequence becomes U+FFFD and decoding goes on
// with the next byte.
std::u16string IconvRun(std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    std::u16string out;
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char buffer[256];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        for (char* p = buffer; p + 1 < outPtr; p += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            out.push_back(u'\uFFFD');
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

std::u16string IconvDecode(std::string_view bytes) {
    std::u16string out;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        size_t e = i;
        while (e < bytes.size() && static_cast<unsigned char>(bytes[e]) >= 0x80) {
            const auto c = static_cast<unsigned char>(bytes[e]);
            e += ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
        }
        e = std::min(e, bytes.size());
        out += IconvRun(bytes.substr(i, e - i));
        i = e;
    }
    return out;
}

}  // namespace

TEST(Cp932, DecodesEveryByteAndPairAsIconvDoes) {
    // Every single byte and every pair, alone and between ASCII letters.
    for (int b = 0; b < 256; ++b) {
        for (int t = -1; t < 256; ++t) {
            std::string bytes(1, static_cast<char>(b));
            if (t >= 0) bytes.push_back(static_cast<char>(t));
            ASSERT_EQ(DecodeCp932(bytes), IconvDecode(bytes)) << b << " " << t;
            const std::string framed = "A" + bytes + "Z";
            ASSERT_EQ(DecodeCp932(framed), IconvDecode(framed)) << b << " " << t;
        }
    }
    // Random texts mixing line ends, ASCII, lead and trail bytes: the whole text decodes as iconv
    // decodes it, and read as lines, each line as iconv decodes that line alone. Every other text
    // is mostly plain ASCII, so that runs of it long enough to be copied a word at a time meet
    // line ends and other bytes at every offset.
    std::mt19937 random(932);
    const std::string pool = "\r\n A0\x81\x82\x83\x88\x8B\x9F\xE0\xEA\xFC\xFD\x80\xA0\xB1\xDF\x40\x5C\x7F\xFF\x1A";
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            bytes.push_back(round % 2 && random() % 8 != 0 ? static_cast<char>('a' + random() % 26)
                                                           : pool[random() % pool.size()]);
        ASSERT_EQ(DecodeCp932(bytes), IconvDecode(bytes));
        std::string_view rest = bytes;
        if (!rest.empty() && rest.back() == '\x1A') rest.remove_suffix(1);
        std::vector<std::u16string> expected;
        while (!rest.empty()) {
            const size_t end = rest.find_first_of("\r\n");
            expected.push_back(IconvDecode(rest.substr(0, end)));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + (rest.substr(end, 2) == "\r\n" ? 2 : 1));
        }
        ASSERT_EQ(static_cast<std::vector<std::u16string>>(TextLines::FromBytes(bytes)), expected) << round;
    }
}

TEST(Cp932, EncodesAndRefusesWhatItCannotEncode) {
    EXPECT_EQ(EncodeCp932(u"競艇 ABC"), std::optional<std::string>("\x8B\xA3\x92\xF8 ABC"));
    EXPECT_EQ(EncodeCp932(u"\U0001F600"), std::nullopt);
    EXPECT_EQ(EncodeCp932Lenient(u"a\u00E9b"), "a?b");
    // full round trip of half-width kana, the ideographic space and the ideographic colon
    std::u16string t = u"ﾌｧﾝ手帳　１２：３０";
    EXPECT_EQ(DecodeCp932(*EncodeCp932(t)), t);
}

TEST(Columns, MidIsSafePastTheEnd) {
    std::u16string s = u"ABCDEF";
    EXPECT_EQ(Mid(s, 3, 2), u"CD");
    EXPECT_EQ(Mid(s, 5, 10), u"EF");
    EXPECT_EQ(Mid(s, 7, 1), u"");
    EXPECT_EQ(Mid(s, 100, 3), u"");
    EXPECT_EQ(Mid(s, 0, 2), u"A");
    EXPECT_EQ(MidFrom(s, 4), u"DEF");
    EXPECT_EQ(MidFrom(s, 9), u"");
    EXPECT_EQ(Right(s, 4), u"CDEF");
    EXPECT_EQ(Right(s, 40), u"ABCDEF");
    EXPECT_EQ(Left(u"AB", 5), u"AB");
}

TEST(Columns, TrimRemovesBothKindsOfBlank) {
    EXPECT_EQ(Trim(u" \u3000進入固定\u3000 "), u"進入固定");
    EXPECT_EQ(Trim(u"\u3000\u3000"), u"");
    EXPECT_EQ(TrimLeft(u"  a b "), u"a b ");
    EXPECT_EQ(TrimRight(u" a b\u3000"), u" a b");
}

TEST(Numbers, ReadLeniently) {
    struct Case {
        std::u16string text;
        double value;
    } cases[] = {
        {u"", 0},       {u"abc", 0},      {u"  7.12", 7.12}, {u"017", 17},  {u" 35.21%", 35.21},
        {u"-3", -3},    {u"1.2.3", 1.2},  {u"12 34", 12},    {u".5", 0.5},  {u"\u3000" u"42", 42},
        {u"F", 0},      {u"-", 0},        {u"+8", 8},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << ToUtf8(c.text);
    EXPECT_EQ(ReadInteger(u" 12.9"), 12);
    EXPECT_TRUE(std::signbit(ReadNumber(u"-0.0")));
}

TEST(Numbers, ReadToTheSameBitsAsTheCLibrary) {
    // Short numbers take a fast path; it must round exactly as strtod does, long ones included.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text = (random() % 3 == 0) ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % 20);
        const int point = static_cast<int>(random() % (digits + 2));
        for (int i = 0; i < digits; ++i) {
            if (i == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        const double expected = std::strtod(text.c_str(), nullptr);
        const double read = ReadNumber(FromUtf8(text));
        ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

TEST(Numbers, NumberTextHasALeadingBlankAndTheShortestForm) {
    struct Case {
        double value;
        std::u16string text;
    } cases[] = {
        {52.3, u" 52.3"}, {0.5, u" .5"},       {0, u" 0"},        {7, u" 7"},   {-0.25, u"-.25"},
        {-12, u"-12"},    {1237, u" 1237"},    {0.17, u" .17"},   {1.0 / 3, u" .333333333333333"},
        {0.1 + 0.2, u" .3"}, {123456789012345.0, u" 123456789012345"}, {1e20, u" 1E+20"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(Numbers, DisplayPatterns) {
    struct Case {
        double value;
        std::u16string pattern;
        std::u16string text;
    } cases[] = {
        {0.5, u"#.00", u".50"},       {7.5, u"#0.00", u"7.50"},     {0, u"##.0", u".0"},
        {52.3, u"##.0", u"52.3"},     {0.17, u"0.00", u"0.17"},     {1234567, u"#,###,##0", u"1,234,567"},
        {0, u"#,###,##0", u"0"},      {999, u"###,###,##0", u"999"}, {1000, u"###,###,##0", u"1,000"},
        {1.005, u"0.00", u"1.01"},    {2.675, u"#.00", u"2.68"},    {0.125, u"#0.00", u"0.13"},
        {9.999, u"#0.00", u"10.00"},  {0.04, u"##.0", u".0"},       {0.05, u"##.0", u".1"},
        {-7.5, u"#0.00", u"-7.50"},   {-0.001, u"#0.00", u"0.00"},  {123.456, u"##.0", u"123.5"},
        {0, u"#0.00", u"0.00"},       {0, u"#.00", u".00"},         {1e7, u"#,###,##0", u"10,000,000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.pattern), c.text) << c.value << " " << ToUtf8(c.pattern);
}

TEST(Errors, FailureMessageComposition) {
    AppError e(kPathNotFound);
    EXPECT_EQ(FailureMessage(kUnexpectedError, kMarkerMain, e),
              std::u16string(kUnexpectedError) + u"\rMainﾓｼﾞｭｰﾙ:ｴﾗｰ番号  76\rパスが見つかりません。");
    EXPECT_EQ(FailureMessage(u"指定されたファイルは出走表ファイルではありません。", kMarkerPlain, AppError(kReadPastEnd)),
              u"指定されたファイルは出走表ファイルではありません。\rｴﾗｰ番号  62\rファイルの最後を越えて読み込もうとしました。");
    for (int n : {9, 53, 62, 75, 76, 400}) EXPECT_FALSE(ErrorDescription(n).empty());
}

// Whatever a command ends with, its message names the error: its own, memory, or the fallback.
TEST(Errors, FailureMessageOfAnyException) {
    const std::u16string head = std::u16string(kUnexpectedError) + u"\rForm7ﾓｼﾞｭｰﾙ:ｴﾗｰ番号 ";
    const AppError notFound(kPathNotFound);
    const std::bad_alloc memory;
    const std::runtime_error other("x");
    EXPECT_EQ(FailureMessageOf(kUnexpectedError, kMarkerForm7, notFound), head + u" 76\rパスが見つかりません。");
    EXPECT_EQ(FailureMessageOf(kUnexpectedError, kMarkerForm7, notFound, InternalError()),
              head + u" 76\rパスが見つかりません。");
    EXPECT_EQ(FailureMessageOf(kUnexpectedError, kMarkerForm7, memory), head + u" 7\rメモリが不足しています。");
    EXPECT_EQ(FailureMessageOf(kUnexpectedError, kMarkerForm7, other),
              FailureMessage(kUnexpectedError, kMarkerForm7, AppError(kPathFileAccess)));
    EXPECT_EQ(FailureMessageOf(kUnexpectedError, kMarkerForm7, other, InternalError()), head + u" 51\r内部エラーです。");
}

// The last catch shows what the exception itself says, never a guess: a failure of the race
// history or of the model is not "out of memory".
TEST(Errors, ExceptionTextIsTheExceptionsOwnWords) {
    struct Case {
        std::function<void()> raise;
        std::u16string text;
    } cases[] = {
        {[] { throw AppError(kPathNotFound); }, u"パスが見つかりません。"},
        {[] { throw AppError(kPathFileAccess, u"ディスクの空き容量が不足しています。"); }, u"ディスクの空き容量が不足しています。"},
        {[] { throw std::bad_alloc(); }, u"メモリが不足しています。"},
        {[] { throw std::runtime_error("database disk image is malformed"); }, u"database disk image is malformed"},
        {[] { throw std::runtime_error("学習モデルのファイルが壊れています"); }, u"学習モデルのファイルが壊れています"},
        {[] { throw std::out_of_range("bad \xff byte"); }, u"bad \uFFFD byte"},
    };
    const std::u16string head = std::u16string(kUnexpectedError) + u"\rMainﾓｼﾞｭｰﾙ:ｴﾗｰ番号 ";
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionText(e), c.text) << e.what();
            const auto* app = dynamic_cast<const AppError*>(&e);
            const int number = app ? app->number() : dynamic_cast<const std::bad_alloc*>(&e) ? 7 : 51;
            EXPECT_EQ(LastCatchMessage(kUnexpectedError, kMarkerMain, e), head + NumberText(number) + u"\r" + c.text);
        }
    }
}
