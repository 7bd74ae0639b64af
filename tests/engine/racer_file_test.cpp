/*
 * Tests the fixed-length racer file. ParseRacerRecords cuts raw bytes into RacerRecord objects
 * whose accessors decode CP932 text and fixed-point numbers at set byte positions. LoadRacerFile
 * fills the store's RacerTable and RacerCount from a path, and FindRacerFirst and FindRacerLast
 * return 1-based slots of an exact number match, or 0. RacerRecordLength picks the record length
 * from the bytes: 412, 418 with CR LF, or 417 with LF. Overflow and unreadable paths surface as
 * AppError numbers.
 */
#include "input/racer_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/text.h"
#include "raceday/race_day_store.h"
#include "test_support.h"

namespace {

using aptest::Sjis;
using aptest::TempDir;
using aptest::WriteBytes;

// A record of blanks with field bytes placed at 1-based byte positions.
std::string Record(const std::vector<std::pair<int, std::string>>& fields) {
    // Blanks make every unset field read as empty or zero. first - 1 turns the 1-based position
    // into a string index, and replacing exactly bytes.size() characters keeps the record length
    // fixed while the field ends inside it.
    std::string r(ap::kRacerRecordBytes, ' ');
    for (const auto& [first, bytes] : fields) r.replace(static_cast<size_t>(first - 1), bytes.size(), bytes);
    return r;
}

// Blank except the registration number in bytes 1-4, enough for the length, lookup and overflow
// tests.
std::string WithNumber(const std::string& number) { return Record({{1, number}}); }

// One record with a distinct value in every field.
std::string HandMadeRecord() {
    // Each field holds a different value, so an accessor that reads at a wrong offset returns a
    // neighbour's value and fails its check.
    std::vector<std::pair<int, std::string>> f = {
        {1, "4321"},
        {5, Sjis("競艇　太郎　　　")},  // 16 bytes
        {21, Sjis("ｷｮｳﾃｲ ﾀﾛｳ      ")},   // 15 bytes
        {36, Sjis("静岡")},
        {40, "A1"},
        {42, "H"},
        {43, "070315"},
        {49, "1"},
        {50, "17"},
        {52, "165"},
        {55, "52"},
        {57, "AB"},
        {59, "0653"},
        {63, "0481"},
        {67, "045"},
        {70, "038"},
        {73, "131"},
        {76, "07"},
        {78, "03"},
        {80, "017"},
        {161, "A2B1A1"},
        {167, "0512"},
        {171, "0587"},
        {175, "99999"},  // not read
        {180, "20231101"},
        {188, "20240430"},
        {196, "127"},
    };
    // The first per-course block starts at 83 with 13 bytes per course. Course 6 starts at 148 and
    // its rank ends at 160, right before the class history at 161. The second block starts at 199
    // with 34 bytes per course.
    for (int c = 1; c <= 6; ++c) {
        int a = 83 + 13 * (c - 1);
        // For course 1, "011" is 11 starts, "0310" a top-two rate of 31.0, "011" an average start
        // of .11 and "150" a start rank of 1.50.
        f.push_back({a, "0" + std::to_string(10 + c)});            // starts 11..16
        f.push_back({a + 3, "0" + std::to_string(300 + 10 * c)});   // top-two rate 31.0..36.0
        f.push_back({a + 7, "0" + std::to_string(10 + c)});         // average start .11...16
        f.push_back({a + 10, std::to_string(100 + 50 * c)});        // start rank 1.50..4.00
        int b = 199 + 34 * (c - 1);
        f.push_back({b, "00" + std::to_string(c)});                 // firsts 1..6
        f.push_back({b + 3, "0" + std::to_string(20 + c)});         // seconds 21..26
        // The 28 bytes after firsts and seconds are filled with nines, so an accessor that strayed
        // into them would return a value far outside the expected 1..26.
        f.push_back({b + 6, std::string(28, '9')});                 // not read
    }
    return Record(f);
}

TEST(RacerRecord, EveryFieldOfAHandMadeRecord) {
    auto records = ap::ParseRacerRecords(HandMadeRecord());
    ASSERT_EQ(records.size(), 1u);
    const ap::RacerRecord& r = records[0];

    // Text results are compared as UTF-8 so a failure prints readable characters, and the field
    // name is streamed with the message.
    struct Text {
        const char* field;
        std::u16string actual;
        std::string expected;
    };
    for (const Text& t : {
             Text{"RegistrationNumber", r.RegistrationNumber(), "4321"},
             Text{"NameKanji", r.NameKanji(), "競艇　太郎　　　"},
             Text{"NameKana", r.NameKana(), "ｷｮｳﾃｲ ﾀﾛｳ      "},
             Text{"HomePrefecture", r.HomePrefecture(), "静岡"},
             Text{"Class", r.Class(), "A1"},
             Text{"BirthEra", r.BirthEra(), "H"},
             Text{"BirthDate", r.BirthDate(), "070315"},
             Text{"Sex", r.Sex(), "1"},
             Text{"BloodType", r.BloodType(), "AB"},
             Text{"AverageStartDigits", r.AverageStartDigits(), "017"},
             Text{"PreviousClass", r.PreviousClass(), "A2"},
             Text{"ClassTwoBack", r.ClassTwoBack(), "B1"},
             Text{"ClassThreeBack", r.ClassThreeBack(), "A1"},
             Text{"PeriodFirstDay", r.PeriodFirstDay(), "20231101"},
             Text{"PeriodLastDay", r.PeriodLastDay(), "20240430"},
         })
        EXPECT_EQ(ap::ToUtf8(t.actual), t.expected) << t.field;

    // Integers are widened to double so one loop with EXPECT_DOUBLE_EQ covers counts and rates
    // alike.
    struct Number {
        const char* field;
        double actual;
        double expected;
    };
    for (const Number& n : {
             // "070315" after the era letter splits into year 7, month 3 and day 15, with leading
             // zeros dropped.
             Number{"BirthYear", double(r.BirthYear()), 7},
             Number{"BirthMonth", double(r.BirthMonth()), 3},
             Number{"BirthDay", double(r.BirthDay()), 15},
             Number{"Age", double(r.Age()), 17},
             Number{"Height", double(r.Height()), 165},
             Number{"Weight", double(r.Weight()), 52},
             Number{"WinRate", r.WinRate(), 6.53},
             Number{"TopTwoRate", r.TopTwoRate(), 48.1},
             Number{"Firsts", double(r.Firsts()), 45},
             Number{"Seconds", double(r.Seconds()), 38},
             Number{"Starts", double(r.Starts()), 131},
             Number{"Finals", double(r.Finals()), 7},
             Number{"MeetingWins", double(r.MeetingWins()), 3},
             Number{"AverageStart", r.AverageStart(), 0.17},
             Number{"PreviousAbility", r.PreviousAbility(), 5.12},
             Number{"CurrentAbility", r.CurrentAbility(), 5.87},
             Number{"TrainingClass", double(r.TrainingClass()), 127},
         })
        EXPECT_DOUBLE_EQ(n.actual, n.expected) << n.field;
    EXPECT_TRUE(r.IsMale());

    for (int c = 1; c <= 6; ++c) {
        SCOPED_TRACE("course " + std::to_string(c));
        EXPECT_EQ(r.CourseStarts(c), 10 + c);
        EXPECT_DOUBLE_EQ(r.CourseTopTwoRate(c), 30.0 + c);
        EXPECT_DOUBLE_EQ(r.CourseAverageStart(c), (10 + c) / 100.0);
        // The digits accessor returns the raw bytes, so course 1 gives "011", which is "0"
        // followed by IntegerText(11).
        EXPECT_EQ(r.CourseAverageStartDigits(c), u"0" + ap::IntegerText(10 + c));
        EXPECT_DOUBLE_EQ(r.CourseStartRank(c), (100 + 50 * c) / 100.0);
        EXPECT_EQ(r.CourseFirsts(c), c);
        EXPECT_EQ(r.CourseSeconds(c), 20 + c);
    }
    // Courses 0 and 7 sit just outside 1..6, and both blocks are probed through CourseStarts and
    // CourseFirsts. Each call must throw AppError with kIndexOutOfRange, and returning normally
    // counts as a failure.
    for (int bad : {0, 7})
        for (const std::function<void()>& f : std::vector<std::function<void()>>{
                 [&] { r.CourseStarts(bad); }, [&] { r.CourseFirsts(bad); }}) {
            try {
                f();
                ADD_FAILURE() << "course " << bad << " accepted";
            } catch (const ap::AppError& e) {
                EXPECT_EQ(e.number(), ap::kIndexOutOfRange);
            }
        }
}

TEST(RacerRecord, BlankAndOddFieldsReadLeniently) {
    // Sex "2" gives not male. A leading blank in " 512" is skipped, giving 5.12. "4x1 " yields
    // only the 4, which the one-decimal scale turns into 0.4. An all-blank average start and age
    // read as zero.
    const ap::RacerRecord r(Record({{49, "2"}, {59, " 512"}, {63, "4x1 "}, {80, "   "}}));
    EXPECT_FALSE(r.IsMale());
    EXPECT_DOUBLE_EQ(r.WinRate(), 5.12);
    EXPECT_DOUBLE_EQ(r.TopTwoRate(), 0.4);  // reading stops at "x"
    EXPECT_DOUBLE_EQ(r.AverageStart(), 0.0);
    EXPECT_EQ(r.Age(), 0);
    // Text fields are not trimmed: a blank kanji name is all 16 of its spaces.
    EXPECT_EQ(r.NameKanji(), std::u16string(16, u' '));
}

// A broken character stays inside its own field: the next field decodes as if nothing were wrong.
TEST(RacerRecord, BytesThatAreNotCp932StayInTheirField) {
    // The name is exactly 16 bytes and ends in a lone lead byte. If decoding crossed field
    // boundaries, that byte would pair with the first byte of the kana field at 21 and spoil it.
    std::string name = "\x81\x7f\xff\xa0" + Sjis("太郎") + std::string(7, ' ') + "\x82";  // lead byte last
    ASSERT_EQ(name.size(), 16u);
    const ap::RacerRecord r(Record({{1, "1234"}, {5, name}, {21, Sjis("ﾀﾛｳ")}, {36, Sjis("東京")}}));
    std::u16string kanji = r.NameKanji();
    EXPECT_NE(kanji.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_NE(kanji.find(u"太郎"), std::u16string::npos);
    // The dangling lead byte becomes U+FFFD inside the name, while the kana, prefecture and number
    // still decode correctly.
    EXPECT_EQ(kanji.back(), u'\uFFFD');
    EXPECT_EQ(ap::ToUtf8(ap::Trim(r.NameKana())), "ﾀﾛｳ");
    EXPECT_EQ(r.HomePrefecture(), u"東京");
    EXPECT_EQ(r.RegistrationNumber(), u"1234");
}

TEST(RacerFile, TrailingPartShorterThanARecordIsIgnored) {
    // Two whole records plus 411 bytes of a third: the short tail yields no record, and each kept
    // record holds its full 412 bytes.
    std::string bytes = WithNumber("1001") + WithNumber("1002") + WithNumber("1003").substr(0, 411);
    auto records = ap::ParseRacerRecords(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].RegistrationNumber(), u"1002");
    EXPECT_EQ(records[1].Bytes().size(), 412u);
}

TEST(RacerFile, LoadFillsTheTableAndLookupsFindFirstAndLast) {
    TempDir dir;
    // Number 1001 sits in slots 1 and 3 and a blank number in slot 4, so first and last differ for
    // one number and a blank lookup has a blank record to wrongly match.
    WriteBytes(dir / "fan.txt", WithNumber("1001") + WithNumber("2002") + WithNumber("1001") + WithNumber("    ") +
                                    WithNumber("3003"));
    ap::RaceDayStore store;
    ap::LoadRacerFile(store, dir.text() + u"/fan.txt");
    EXPECT_EQ(store.RacerCount, 5);
    ASSERT_EQ(store.RacerTable.size(), 5u);

    struct Lookup {
        std::u16string number;
        int first, last;
    };
    for (const Lookup& l : {Lookup{u"1001", 1, 3}, Lookup{u"2002", 2, 2}, Lookup{u"3003", 5, 5},
                            Lookup{u"9999", 0, 0},   // not in the file
                            Lookup{u"100", 0, 0},    // exact compare: no prefix match
                            Lookup{u"1001 ", 0, 0},  // nor a longer text
                            Lookup{u"    ", 0, 0},   // a blank number names no racer, even beside a blank record
                            Lookup{u"", 0, 0}}) {
        // Slots are 1-based, so 0 is free to mean not found.
        EXPECT_EQ(ap::FindRacerFirst(store, l.number), l.first) << ap::ToUtf8(l.number);
        EXPECT_EQ(ap::FindRacerLast(store, l.number), l.last) << ap::ToUtf8(l.number);
    }
}

TEST(RacerFile, EmptyFileLoadsNoRacer) {
    TempDir dir;
    WriteBytes(dir / "fan.txt", "");
    ap::RaceDayStore store;
    // A stale count of 7 must become 0, which shows that loading replaces the count rather than
    // adding to it.
    store.RacerCount = 7;
    ap::LoadRacerFile(store, dir.text() + u"/fan.txt");
    EXPECT_EQ(store.RacerCount, 0);
    EXPECT_TRUE(store.RacerTable.empty());
    EXPECT_EQ(ap::FindRacerFirst(store, u"1001"), 0);
    EXPECT_EQ(ap::FindRacerLast(store, u"1001"), 0);
}

TEST(RacerFile, MoreThan3000RecordsOverflowTheTable) {
    std::string full;
    // Exactly 3000 records parse, so the limit is inclusive. A single record more in the file must
    // fail the load.
    for (int k = 0; k < 3000; ++k) full += WithNumber(std::to_string(1000 + k));
    EXPECT_EQ(ap::ParseRacerRecords(full).size(), 3000u);

    TempDir dir;
    WriteBytes(dir / "fan.txt", full + WithNumber("9999"));
    ap::RaceDayStore store;
    try {
        ap::LoadRacerFile(store, dir.text() + u"/fan.txt");
        ADD_FAILURE() << "3001 records loaded";
    } catch (const ap::AppError& e) {
        EXPECT_EQ(e.number(), ap::kIndexOutOfRange);
    }
    // The failed load leaves RacerCount at 0 rather than holding 3000 of the 3001 records.
    EXPECT_EQ(store.RacerCount, 0);
}

TEST(RacerFile, UnreadablePathsRaiseTheFileErrors) {
    TempDir dir;
    ap::RaceDayStore store;
    struct Case {
        std::u16string path;
        int number;
    };
    // A missing file, a missing directory and a path that names a directory each map to their own
    // AppError number.
    for (const Case& c : {Case{dir.text() + u"/missing.txt", ap::kFileNotFound},
                          Case{dir.text() + u"/no/fan.txt", ap::kPathNotFound},
                          Case{dir.text(), ap::kPathFileAccess}}) {
        try {
            ap::LoadRacerFile(store, c.path);
            ADD_FAILURE() << ap::ToUtf8(c.path);
        } catch (const ap::AppError& e) {
            EXPECT_EQ(e.number(), c.number) << ap::ToUtf8(c.path);
        }
    }
}

}  // namespace

// Today's layout: 416 data bytes and CR LF. The fixture holds the first three records of a real
// file, byte for byte; the same records in the 412-byte layout (bytes 1-410 and a free pair) give
// the same fields, and only today's records have a birthplace.
namespace {

using aptest::ReadBytes;
using aptest::RealData;
using aptest::TestData;

// Three records of the 416-byte layout, each ended by CR LF, as the size check in the next test
// requires.
std::string TodayRecords() { return ReadBytes(TestData("today/racer_fan2210_3rec.txt")); }

// The records of a today's file rewritten in the 412-byte layout, each closed by `tail`.
std::string In412Layout(const std::string& today, const std::string& tail) {
    // Steps one today's record at a time, stopping before a partial record, and keeps bytes 1-410
    // plus the two-byte tail, so each rewritten record is 412 bytes.
    std::string old;
    for (size_t at = 0; at + ap::kTodayRacerRecordBytes <= today.size(); at += ap::kTodayRacerRecordBytes)
        old += today.substr(at, 410) + tail;
    return old;
}

// Returns 0 when parsing succeeds and the AppError number otherwise, so a limit check fits into a
// single EXPECT_EQ.
int ErrorOfParse(const std::string& bytes) {
    try {
        ap::ParseRacerRecords(bytes);
    } catch (const ap::AppError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace

TEST(RacerFile, TodayRecordsAndThe412LayoutGiveTheSameFields) {
    const std::string today = TodayRecords();
    ASSERT_EQ(today.size(), 3u * 418u);
    struct Layout {
        const char* what;
        std::string bytes;
        size_t recordBytes;
        bool birthplace;
    };
    for (const Layout& l : {Layout{"today", today, 416, true},
                            Layout{"412 with CR LF", In412Layout(today, "\r\n"), 412, false},
                            Layout{"412 without line ends", In412Layout(today, "  "), 412, false}}) {
        SCOPED_TRACE(l.what);
        const auto records = ap::ParseRacerRecords(l.bytes);
        ASSERT_EQ(records.size(), 3u);
        // Today's records report 416 bytes because the CR LF is dropped, while the 412 layout
        // keeps its two tail bytes even when they are CR LF.
        for (const ap::RacerRecord& r : records) EXPECT_EQ(r.Bytes().size(), l.recordBytes);

        // Values read off the decoded file by hand.
        const ap::RacerRecord& first = records[0];
        EXPECT_EQ(first.RegistrationNumber(), u"2014");
        EXPECT_EQ(ap::ToUtf8(first.NameKanji()), "高　塚　　清　一");
        EXPECT_EQ(ap::ToUtf8(first.NameKana()), "ﾀｶﾂｶ ｾｲｲﾁ      ");
        EXPECT_EQ(first.HomePrefecture(), u"静岡");
        EXPECT_EQ(first.Class(), u"B1");
        EXPECT_EQ(first.BirthEra() + first.BirthDate(), u"S220307");
        EXPECT_TRUE(first.IsMale());
        EXPECT_EQ(first.Age(), 75);
        EXPECT_DOUBLE_EQ(first.WinRate(), 4.61);
        EXPECT_DOUBLE_EQ(first.TopTwoRate(), 23.9);
        EXPECT_DOUBLE_EQ(first.AverageStart(), 0.16);
        EXPECT_EQ(first.CourseStarts(1), 16);
        EXPECT_DOUBLE_EQ(first.CourseTopTwoRate(1), 50.0);
        EXPECT_DOUBLE_EQ(first.CourseAverageStart(1), 0.15);
        EXPECT_DOUBLE_EQ(first.CourseStartRank(1), 2.9);
        EXPECT_EQ(first.CourseStarts(6), 17);
        EXPECT_DOUBLE_EQ(first.CourseStartRank(6), 4.4);
        EXPECT_EQ(first.CourseFirsts(1), 6);
        EXPECT_EQ(first.CourseSeconds(4), 3);
        EXPECT_DOUBLE_EQ(first.PreviousAbility(), 47.0);
        EXPECT_DOUBLE_EQ(first.CurrentAbility(), 48.0);
        EXPECT_EQ(first.PeriodFirstDay(), u"20220501");
        EXPECT_EQ(first.PeriodLastDay(), u"20221031");
        EXPECT_EQ(first.TrainingClass(), 20);
        EXPECT_EQ(records[2].RegistrationNumber(), u"2876");
        EXPECT_EQ(records[2].CourseStarts(2), 59);

        // The home prefecture and the birthplace differ for racer 2538 (東京 / 千葉).
        EXPECT_EQ(records[1].HomePrefecture(), u"東京");
        // Only the 416-byte layout has a birthplace. The 412 layout gives an empty text, not
        // blanks.
        EXPECT_EQ(records[0].Birthplace(), l.birthplace ? u"静　岡" : u"");
        EXPECT_EQ(records[1].Birthplace(), l.birthplace ? u"千　葉" : u"");
    }
}

TEST(RacerFile, TheRealExcerptLoadsElevenRecords) {
    ap::RaceDayStore store;
    ap::LoadRacerFile(store, ap::FromUtf8(RealData("fan2210_excerpt_11rec.cp932.txt").string()));
    ASSERT_EQ(store.RacerCount, 11);
    struct Racer {
        const char* number;
        const char* name;
        double ability;
        int course1Starts;
        double course1TopTwo;
        const char* birthplace;
    };
    const Racer racers[] = {
        {"2014", "高　塚　　清　一", 48.0, 16, 50.0, "静　岡"}, {"2538", "高　橋　　二　朗", 47.0, 17, 29.4, "千　葉"},
        {"2876", "鈴　木　　幸　夫", 47.0, 40, 47.5, "愛　知"}, {"2878", "富　山　　弘　幸", 52.0, 25, 64.0, "大　阪"},
        {"2903", "山　崎　　　　毅", 48.0, 12, 50.0, "熊　本"}, {"2930", "新　良　　一　規", 49.0, 17, 70.5, "山　口"},
        {"3022", "西　山　　昇　一", 51.0, 22, 86.3, "愛　知"}, {"3024", "西　島　　義　則", 56.0, 44, 84.0, "島　根"},
        {"3159", "江　口　　晃　生", 59.0, 38, 84.2, "群　馬"}, {"3182", "久保田　　美　紀", 40.0, 14, 14.2, "群　馬"},
        {"3186", "沖　　　　　　悟", 47.0, 19, 73.6, "大　阪"},
    };
    for (size_t k = 0; k < std::size(racers); ++k) {
        const Racer& x = racers[k];
        SCOPED_TRACE(x.number);
        // RacerTable is 0-based while FindRacerFirst is 1-based, hence k + 1 below.
        const ap::RacerRecord& r = store.RacerTable[k];
        EXPECT_EQ(ap::ToUtf8(r.RegistrationNumber()), x.number);
        EXPECT_EQ(ap::ToUtf8(r.NameKanji()), x.name);
        EXPECT_DOUBLE_EQ(r.CurrentAbility(), x.ability);
        EXPECT_EQ(r.CourseStarts(1), x.course1Starts);
        EXPECT_DOUBLE_EQ(r.CourseTopTwoRate(1), x.course1TopTwo);
        EXPECT_EQ(ap::ToUtf8(r.Birthplace()), x.birthplace);
        EXPECT_EQ(ap::FindRacerFirst(store, ap::FromUtf8(x.number)), static_cast<int>(k) + 1);
    }
}

// The record length comes from the bytes: today's layout only when the first CR LF stands at
// 417-418 and the first whole 418-byte records all end in CR LF; everything else keeps 412.
TEST(RacerFile, RecordLengthIsRecognisedFromTheBytes) {
    const std::string today = TodayRecords();
    const std::string one = today.substr(0, 418);
    auto repeat = [](const std::string& record, int times) {
        std::string all;
        for (int k = 0; k < times; ++k) all += record;
        return all;
    };
    // A second 412-byte record whose bytes 5-6 are CR LF puts the file's first CR LF at 417-418,
    // but the next 418-byte "record" does not end in one.
    std::string oddName = WithNumber("1002");
    // The second record starts at file byte 413, so its bytes 5-6 are file bytes 417-418, exactly
    // where today's CR LF would fall.
    oddName.replace(4, 2, "\r\n");
    const std::string chanceCrLf = WithNumber("1001") + oddName + WithNumber("1003");
    std::string noLineEnd = today;
    // Dropping two bytes removes the last CR LF. Dropping only one leaves a final CR without its
    // LF.
    noLineEnd.resize(noLineEnd.size() - 2);
    std::string onlyCr = today;
    onlyCr.resize(onlyCr.size() - 1);

    std::string lf = today;
    // Erasing the CR of each pair leaves 417-byte records. The next search starts at the LF that
    // moved into place, so no pair is skipped.
    for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) lf.erase(at, 1);
    std::string lfName = WithNumber("1002");
    // Byte 5 of the second record is file byte 417, where an LF-only file would put its first line
    // end.
    lfName[4] = '\n';
    const std::string chanceLf = WithNumber("1001") + lfName + WithNumber("1003");

    struct Case {
        const char* what;
        std::string bytes;
        int length;
        size_t records;
    } cases[] = {
        {"today", today, 418, 3},
        {"today, one record", one, 418, 1},
        {"412 without line ends", In412Layout(today, "  "), 412, 3},
        {"412 ending in CR LF", In412Layout(today, "\r\n"), 412, 3},
        // 86108 bytes divide by 412 and 418: the line ends decide.
        {"today, 206 records (86108 bytes)", repeat(one, 206), 418, 206},
        {"412, 209 blank records (86108 bytes)", repeat(WithNumber("1001"), 209), 412, 209},
        {"412 ending in CR LF, 209 records", repeat(In412Layout(one, "\r\n"), 209), 412, 209},
        {"412, CR LF by chance at 417-418", chanceCrLf, 412, 3},
        {"today, last line end missing", noLineEnd, 418, 3},
        {"today, last LF missing", onlyCr, 418, 3},
        {"today, short tail", today + one.substr(0, 415), 418, 3},
        // A copy that turned CR LF into LF: 417-byte records, read like today's.
        {"LF line ends", lf, 417, 3},
        {"LF line ends, last LF missing", lf.substr(0, lf.size() - 1), 417, 3},
        {"LF by chance at 417 in a 412 file", chanceLf, 412, 3},
        {"empty", "", 412, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ap::RacerRecordLength(c.bytes), c.length);
        const auto records = ap::ParseRacerRecords(c.bytes);
        ASSERT_EQ(records.size(), c.records);
        // Every layout other than 412 strips its line end, so the last record is 416 bytes and has
        // a three-character birthplace, even when the file's last line end is partly or wholly
        // absent.
        if (c.length != 412 && c.records > 0) {
            EXPECT_EQ(records.back().Bytes().size(), 416u);  // the line end is not part of the record
            EXPECT_EQ(records.back().Birthplace().size(), 3u);
        }
    }

    // The 3000-record limit holds for today's layout too.
    EXPECT_EQ(ErrorOfParse(repeat(one, 3000)), 0);
    EXPECT_EQ(ErrorOfParse(repeat(one, 3001)), ap::kIndexOutOfRange);
}
