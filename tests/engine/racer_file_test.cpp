#include "input/racer_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/race_day_store.h"
#include "core/text.h"
#include "test_support.h"

namespace {

using aptest::Sjis;
using aptest::TempDir;
using aptest::WriteBytes;

// A record of blanks with field bytes placed at 1-based byte positions.
std::string Record(const std::vector<std::pair<int, std::string>>& fields) {
    std::string r(ap::kRacerRecordBytes, ' ');
    for (const auto& [first, bytes] : fields) r.replace(static_cast<size_t>(first - 1), bytes.size(), bytes);
    return r;
}

std::string WithNumber(const std::string& number) { return Record({{1, number}}); }

// One record with a distinct value in every field.
std::string HandMadeRecord() {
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
    for (int c = 1; c <= 6; ++c) {
        int a = 83 + 13 * (c - 1);
        f.push_back({a, "0" + std::to_string(10 + c)});            // starts 11..16
        f.push_back({a + 3, "0" + std::to_string(300 + 10 * c)});   // top-two rate 31.0..36.0
        f.push_back({a + 7, "0" + std::to_string(10 + c)});         // average start .11...16
        f.push_back({a + 10, std::to_string(100 + 50 * c)});        // start rank 1.50..4.00
        int b = 199 + 34 * (c - 1);
        f.push_back({b, "00" + std::to_string(c)});                 // firsts 1..6
        f.push_back({b + 3, "0" + std::to_string(20 + c)});         // seconds 21..26
        f.push_back({b + 6, std::string(28, '9')});                 // not read
    }
    return Record(f);
}

TEST(RacerRecord, EveryFieldOfAHandMadeRecord) {
    auto records = ap::ParseRacerRecords(HandMadeRecord());
    ASSERT_EQ(records.size(), 1u);
    const ap::RacerRecord& r = records[0];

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

    struct Number {
        const char* field;
        double actual;
        double expected;
    };
    for (const Number& n : {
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
        EXPECT_EQ(r.CourseAverageStartDigits(c), u"0" + ap::IntegerText(10 + c));
        EXPECT_DOUBLE_EQ(r.CourseStartRank(c), (100 + 50 * c) / 100.0);
        EXPECT_EQ(r.CourseFirsts(c), c);
        EXPECT_EQ(r.CourseSeconds(c), 20 + c);
    }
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
    const ap::RacerRecord r(Record({{49, "2"}, {59, " 512"}, {63, "4x1 "}, {80, "   "}}));
    EXPECT_FALSE(r.IsMale());
    EXPECT_DOUBLE_EQ(r.WinRate(), 5.12);
    EXPECT_DOUBLE_EQ(r.TopTwoRate(), 0.4);  // reading stops at "x"
    EXPECT_DOUBLE_EQ(r.AverageStart(), 0.0);
    EXPECT_EQ(r.Age(), 0);
    EXPECT_EQ(r.NameKanji(), std::u16string(16, u' '));
}

// A broken character stays inside its own field: the next field decodes as if nothing were wrong.
TEST(RacerRecord, BytesThatAreNotCp932StayInTheirField) {
    std::string name = "\x81\x7f\xff\xa0" + Sjis("太郎") + std::string(7, ' ') + "\x82";  // lead byte last
    ASSERT_EQ(name.size(), 16u);
    const ap::RacerRecord r(Record({{1, "1234"}, {5, name}, {21, Sjis("ﾀﾛｳ")}, {36, Sjis("東京")}}));
    std::u16string kanji = r.NameKanji();
    EXPECT_NE(kanji.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_NE(kanji.find(u"太郎"), std::u16string::npos);
    EXPECT_EQ(kanji.back(), u'\uFFFD');
    EXPECT_EQ(ap::ToUtf8(ap::Trim(r.NameKana())), "ﾀﾛｳ");
    EXPECT_EQ(r.HomePrefecture(), u"東京");
    EXPECT_EQ(r.RegistrationNumber(), u"1234");
}

TEST(RacerFile, TrailingPartShorterThanARecordIsIgnored) {
    std::string bytes = WithNumber("1001") + WithNumber("1002") + WithNumber("1003").substr(0, 411);
    auto records = ap::ParseRacerRecords(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].RegistrationNumber(), u"1002");
    EXPECT_EQ(records[1].Bytes().size(), 412u);
}

TEST(RacerFile, LoadFillsTheTableAndLookupsFindFirstAndLast) {
    TempDir dir;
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
        EXPECT_EQ(ap::FindRacerFirst(store, l.number), l.first) << ap::ToUtf8(l.number);
        EXPECT_EQ(ap::FindRacerLast(store, l.number), l.last) << ap::ToUtf8(l.number);
    }
}

TEST(RacerFile, EmptyFileLoadsNoRacer) {
    TempDir dir;
    WriteBytes(dir / "fan.txt", "");
    ap::RaceDayStore store;
    store.RacerCount = 7;
    ap::LoadRacerFile(store, dir.text() + u"/fan.txt");
    EXPECT_EQ(store.RacerCount, 0);
    EXPECT_TRUE(store.RacerTable.empty());
    EXPECT_EQ(ap::FindRacerFirst(store, u"1001"), 0);
    EXPECT_EQ(ap::FindRacerLast(store, u"1001"), 0);
}

TEST(RacerFile, MoreThan3000RecordsOverflowTheTable) {
    std::string full;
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
    EXPECT_EQ(store.RacerCount, 0);
}

TEST(RacerFile, UnreadablePathsRaiseTheFileErrors) {
    TempDir dir;
    ap::RaceDayStore store;
    struct Case {
        std::u16string path;
        int number;
    };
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
