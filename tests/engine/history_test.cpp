// The race history: a day read from its results and entry files (boats, results, status codes,
// payout lines with continuation lines), the SQLite database built from a folder of archives
// (only new days added, a day that cannot be read skipped), and race file names as dates.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "core/text.h"
#include "input/archive.h"
#include "history/race_history.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

const HistoryRace& FindRace(const std::vector<HistoryRace>& races, int venue, int race) {
    auto it = std::find_if(races.begin(), races.end(), [&](const HistoryRace& r) { return r.Venue == venue && r.Race == race; });
    if (it == races.end()) throw std::runtime_error("race not found");
    return *it;
}

bool HasPayout(const HistoryRace& r, std::u16string kind, std::u16string combination, long long payout, int popularity) {
    return std::any_of(r.Payouts.begin(), r.Payouts.end(), [&](const HistoryPayout& p) {
        return p.Kind == kind && p.Combination == combination && p.Payout == payout && p.Popularity == popularity;
    });
}

HistoryDay RealDay() {
    const std::string results = ReadBytes(RealData("K240401.TXT"));
    const std::string entry = ReadBytes(RealData("B240401.TXT"));
    return ReadHistoryDay(20240401, results, std::string_view(entry));
}

}  // namespace

TEST(HistoryDay, BoatsOfARealRaceCarryEntryFieldsAndResults) {
    const HistoryDay day = RealDay();
    EXPECT_EQ(day.Races.size(), 128u);  // eleven venues of twelve races, one of eight
    const HistoryRace& r = FindRace(day.Races, 24, 7);
    EXPECT_EQ(r.Date, 20240401);
    EXPECT_FALSE(r.Void);
    struct Want {
        int boat, racer, course;
        double start;
        char16_t mark;
        std::u16string finish;
        int place;
    };
    const Want wants[] = {
        {1, 5055, 1, 0.11, u' ', u"01", 1}, {6, 4271, 6, 0.06, u' ', u"02", 2}, {3, 4347, 3, 0.10, u' ', u"05", 5},
        {5, 4128, 5, 0.01, u'F', u"F", 0},  // a flying start: no place
    };
    for (const Want& w : wants) {
        const HistoryBoat& b = r.Boats[w.boat - 1];
        SCOPED_TRACE(w.boat);
        EXPECT_EQ(b.Boat, w.boat);
        EXPECT_EQ(b.Racer, w.racer);
        EXPECT_EQ(b.Course, w.course);
        EXPECT_NEAR(b.StartTiming, w.start, 1e-9);
        EXPECT_EQ(b.StartMark, w.mark);
        EXPECT_EQ(b.Finish, w.finish);
        EXPECT_EQ(b.Place, w.place);
        EXPECT_TRUE(b.EntryKnown);
    }
    // The entry file's fields of race 1's first boat: "1 4346前田健太38福岡57B1 4.23 24.14 4.55 23.08 69 33.33 21 41.36 3 62613 6 41"
    const HistoryBoat& first = FindRace(day.Races, 24, 1).Boats[0];
    EXPECT_EQ(first.Racer, 4346);
    EXPECT_EQ(first.Class, u"B1");
    EXPECT_EQ(first.Age, 38);
    EXPECT_DOUBLE_EQ(first.Weight, 57);
    EXPECT_DOUBLE_EQ(first.NationalWin, 4.23);
    EXPECT_DOUBLE_EQ(first.NationalTop2, 24.14);
    EXPECT_DOUBLE_EQ(first.LocalWin, 4.55);
    EXPECT_DOUBLE_EQ(first.LocalTop2, 23.08);
    EXPECT_DOUBLE_EQ(first.MotorTop2, 33.33);
    EXPECT_DOUBLE_EQ(first.BoatTop2, 41.36);
    EXPECT_EQ(first.MotorNumber, 69);
    EXPECT_EQ(first.BoatNumber, 21);
    EXPECT_EQ(first.Meeting, u"3 62613 6 41");
    // The meeting: its title in the entry block, which names no grade.
    EXPECT_EQ(r.Title, u"おおむら桜祭り競走");
    EXPECT_EQ(r.Grade, MeetingGrade::General);
}

TEST(HistoryDay, EveryPayoutLineIsKeptWithItsBetType) {
    const HistoryDay day = RealDay();
    const HistoryRace& r = FindRace(day.Races, 24, 7);
    struct Want {
        std::u16string kind, combination;
        long long payout;
        int popularity;
    };
    const Want wants[] = {
        {u"単勝", u"1", 130, 0},         {u"複勝", u"1", 140, 0},          {u"複勝", u"6", 710, 0},
        {u"２連単", u"1-6", 8550, 13},   {u"２連複", u"1-6", 3050, 7},     {u"拡連複", u"1-6", 860, 7},
        {u"拡連複", u"1-2", 190, 2},     {u"拡連複", u"2-6", 1230, 9},     // continuation lines
        {u"３連単", u"1-6-2", 37950, 40}, {u"３連複", u"1-2-6", 6040, 8},
    };
    for (const Want& w : wants)
        EXPECT_TRUE(HasPayout(r, w.kind, w.combination, w.payout, w.popularity)) << ToUtf8(w.kind) << ToUtf8(w.combination);
    EXPECT_EQ(r.Payouts.size(), std::size(wants));
}

TEST(HistoryDay, WithoutTheEntryFileTheRacesStillComeFromTheResults) {
    const HistoryDay day = ReadHistoryDay(20240401, ReadBytes(RealData("K240401.TXT")), std::nullopt);
    ASSERT_EQ(day.Races.size(), 128u);
    const HistoryBoat& b = FindRace(day.Races, 24, 1).Boats[0];
    EXPECT_EQ(b.Racer, 4346);
    EXPECT_EQ(b.Place, 1);
    EXPECT_FALSE(b.EntryKnown);
    // Motor, boat and grade come from the entry file only: unknown without it.
    EXPECT_EQ(b.MotorNumber, 0);
    EXPECT_EQ(b.BoatNumber, 0);
    EXPECT_EQ(FindRace(day.Races, 24, 1).Grade, MeetingGrade::Unknown);
    EXPECT_TRUE(FindRace(day.Races, 24, 1).Title.empty());
}

// The grade as the titles of 2020-2023 give it: a grade written in the title, the SGs and the
// meetings of G1, G2 and G3 held under fixed names, a venue's own anniversary (G1) and not an
// off-course office's, and the names that only look like them.
TEST(HistoryDay, TheGradeOfAMeetingComesFromItsTitle) {
    const struct {
        const char16_t* title;
        MeetingGrade grade;
    } cases[] = {
        {u"Ｇ３平和島レディースカップ", MeetingGrade::G3},
        {u"開設６８周年記念　Ｇ１びわこ大賞", MeetingGrade::G1},
        {u"第２６回チャレンジカップ／Ｇ２レディースＣＣ", MeetingGrade::SG},
        {u"第１２回クイーンズクライマックス／Ｇ３ＱＣシリーズ", MeetingGrade::G1},
        {u"第３８回グランプリ／グランプリシリーズ", MeetingGrade::SG},
        {u"第５８回ボートレースクラシック", MeetingGrade::SG},
        {u"第６９回ボートレースメモリアル", MeetingGrade::SG},
        {u"オラレ浜松１周年記念　Ｂ級ボートレースメモリアル", MeetingGrade::General},
        {u"蒲郡商工会議所会頭杯争奪　三河湾グランプリ", MeetingGrade::General},
        {u"第６６回近畿地区選手権競走", MeetingGrade::G1},
        {u"オールＢ級東海地区選手権　公営レーシングプレス杯", MeetingGrade::General},
        {u"開設７０周年記念競走トコタンキング決定戦", MeetingGrade::G1},
        {u"全日本王者決定戦（開設７０周年記念）", MeetingGrade::G1},
        {u"ＢＴＳ朝倉開設３０周年記念", MeetingGrade::General},
        {u"松茂町ほか２町競艇事業組合開設５５周年記念競走", MeetingGrade::General},
        {u"第６６回結核予防事業協賛　秩父宮妃記念杯", MeetingGrade::G2},
        {u"ＭＢ大賞　ドラキリュウただいま絶好調バトル", MeetingGrade::G2},
        {u"オールレディース　マクール杯", MeetingGrade::G3},
        {u"マスターズリーグ第６戦九州スポーツ杯", MeetingGrade::G3},
        {u"おおむら桜祭り競走", MeetingGrade::General},
        {u"", MeetingGrade::General},
    };
    for (const auto& c : cases) EXPECT_EQ(GradeOfTitle(c.title), c.grade) << ToUtf8(c.title);
}

TEST(HistoryNames, RaceFileNamesGiveTheirDates) {
    const struct {
        const char16_t* name;
        std::optional<int> date;
    } cases[] = {
        {u"K240401.TXT", 20240401}, {u"k230603.lzh", 20230603}, {u"B240229.LZH", 20240229}, {u"b230229.lzh", std::nullopt},
        {u"K241301.TXT", std::nullopt}, {u"X240401.TXT", std::nullopt}, {u"K2404011.TXT", std::nullopt},
        {u"K240401.DAT", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DateOfRaceFileName(c.name), c.date) << ToUtf8(c.name);
    EXPECT_EQ(DateOfDayNumber(DayNumber(20240229) + 1), 20240301);
    EXPECT_EQ(DayNumber(20230601) - DayNumber(20220601), 365);
}

TEST(HistoryDatabase, AFolderIsLoadedOnceAndOnlyNewDaysAreAdded) {
    TempDir dir;
    const fs::path folder = dir / "files";
    fs::create_directories(folder / "2023");
    for (const char* name : {"b230601.lzh", "k230601.lzh", "b230602.lzh", "k230602.lzh"})
        fs::copy_file(TestData(std::string("history/") + name), folder / "2023" / name);
    const std::string db = (dir / "h.db").string();
    {
        RaceHistory h(db);
        const HistoryUpdate u = UpdateHistory(h, FromUtf8(folder.string()));
        EXPECT_EQ(u.DaysAdded, 2);
        EXPECT_EQ(u.DaysPresent, 0);
        EXPECT_EQ(h.Days(), (std::vector<int>{20230601, 20230602}));
    }
    // A third day arrives beside a results archive that is cut off.
    fs::copy_file(TestData("history/k230603.lzh"), folder / "k230603.lzh");
    fs::copy_file(TestData("history/b230603.lzh"), folder / "b230603.lzh");
    const std::string cut = ReadBytes(TestData("history/k230601.lzh")).substr(0, 5000);
    WriteBytes(folder / "k230604.lzh", cut);
    RaceHistory h(db);
    const HistoryUpdate u = UpdateHistory(h, FromUtf8(folder.string()));
    EXPECT_EQ(u.DaysAdded, 1);
    EXPECT_EQ(u.DaysPresent, 2);
    EXPECT_EQ(u.DaysUnreadable, 1);
    EXPECT_EQ(h.Days(), (std::vector<int>{20230601, 20230602, 20230603}));

    // What went in comes back out the same.
    const std::vector<HistoryRace> stored = h.Races(20230603, 20230603);
    const HistoryDay read = ReadHistoryDay(20230603, *ReadArchiveMember(FromUtf8(TestData("history/k230603.lzh").string())),
                                           std::string_view(*ReadArchiveMember(FromUtf8(TestData("history/b230603.lzh").string()))));
    ASSERT_EQ(stored.size(), read.Races.size());
    ASSERT_FALSE(stored.empty());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const HistoryRace &a = stored[i], &b = read.Races[i];
        ASSERT_EQ(std::tie(a.Date, a.Venue, a.Race, a.Void, a.Grade, a.Title), std::tie(b.Date, b.Venue, b.Race, b.Void, b.Grade, b.Title));
        EXPECT_NE(a.Grade, MeetingGrade::Unknown);
        for (int k = 0; k < kHistoryBoats; ++k) {
            const HistoryBoat &x = a.Boats[k], &y = b.Boats[k];
            EXPECT_EQ(std::tie(x.Racer, x.Class, x.Age, x.Meeting, x.Course, x.StartMark, x.Finish, x.Place, x.MotorNumber, x.BoatNumber),
                      std::tie(y.Racer, y.Class, y.Age, y.Meeting, y.Course, y.StartMark, y.Finish, y.Place, y.MotorNumber, y.BoatNumber));
            EXPECT_GT(x.MotorNumber, 0);
            EXPECT_DOUBLE_EQ(x.NationalWin, y.NationalWin);
            EXPECT_DOUBLE_EQ(x.StartTiming, y.StartTiming);
        }
        ASSERT_EQ(a.Payouts.size(), b.Payouts.size());
        for (std::size_t p = 0; p < a.Payouts.size(); ++p)
            EXPECT_EQ(std::tie(a.Payouts[p].Kind, a.Payouts[p].Combination, a.Payouts[p].Payout, a.Payouts[p].Popularity),
                      std::tie(b.Payouts[p].Kind, b.Payouts[p].Combination, b.Payouts[p].Payout, b.Payouts[p].Popularity));
    }
    // One racer's races before a day: his runs of the days before only.
    const int racer = stored.front().Boats[0].Racer;
    for (const HistoryRace& r : h.RacesOfRacer(racer, 20230601, 20230603)) {
        EXPECT_LT(r.Date, 20230603);
        EXPECT_TRUE(std::any_of(r.Boats.begin(), r.Boats.end(), [&](const HistoryBoat& b) { return b.Racer == racer; }));
    }
}

// A results file taken before the day's last race (a venue of the entry file still a placeholder
// block) is not added: the day is taken once its results are all in.
TEST(HistoryDatabase, ADayWhoseResultsAreNotAllInWaits) {
    TempDir dir;
    const std::string results = ReadBytes(RealData("K240401.TXT"));
    const std::size_t begin = results.find("24KBGN\r\n") + 8;
    const std::string placeholder = results.substr(0, begin) + results.substr(results.find("\r\n", begin));
    WriteBytes(dir / "B240401.TXT", ReadBytes(RealData("B240401.TXT")));
    WriteBytes(dir / "K240401.TXT", placeholder);
    RaceHistory h((dir / "h.db").string());
    HistoryUpdate u = UpdateHistory(h, dir.text());
    EXPECT_EQ(u.DaysAdded, 0);
    EXPECT_EQ(u.DaysUnfinished, 1);
    EXPECT_TRUE(h.Days().empty());
    // Without the entry file nothing tells the placeholder of an unfinished venue from a venue
    // without races: the day is taken as it is.
    EXPECT_FALSE(ReadHistoryDay(20240401, placeholder, std::nullopt).Unfinished);

    WriteBytes(dir / "K240401.TXT", results);
    u = UpdateHistory(h, dir.text());
    EXPECT_EQ(u.DaysAdded, 1);
    EXPECT_EQ(u.DaysUnfinished, 0);
    EXPECT_EQ(h.Days(), (std::vector<int>{20240401}));
}

TEST(HistoryDatabase, ADayAddedAgainReplacesItsRacesAndAFailedDayLeavesNothing) {
    TempDir dir;
    const std::string db = (dir / "h.db").string();
    RaceHistory h(db);
    HistoryDay day = RealDay();
    h.AddDay(day);
    h.AddDay(day);
    EXPECT_EQ(h.Races(20240401, 20240401).size(), 128u);

    // A day whose insert fails half-way (a second race under the same number) is rolled back whole.
    HistoryDay bad;
    bad.Date = 20240402;
    bad.Races = {day.Races[0], day.Races[1], day.Races[0]};
    for (HistoryRace& r : bad.Races) r.Date = bad.Date;
    EXPECT_THROW(h.AddDay(bad), HistoryError);
    EXPECT_FALSE(h.HasDay(20240402));
    EXPECT_TRUE(h.Races(20240402, 20240402).empty());
}

TEST(HistoryDatabase, AFileThatIsNoHistoryIsRefused) {
    TempDir dir;
    WriteBytes(dir / "other.db", "not a database at all, just text");
    EXPECT_THROW(RaceHistory::OpenExisting((dir / "other.db").string()), HistoryError);
    EXPECT_THROW(RaceHistory::OpenExisting((dir / "missing.db").string()), HistoryError);
}
