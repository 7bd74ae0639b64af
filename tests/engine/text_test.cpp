#include "core/text.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "core/errors.h"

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
