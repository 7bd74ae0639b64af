// The back-test: one day equals the check report of that day's all-venue forecast file (real and
// generated days with dead heats, refunds, void and cancelled races and venues without data),
// skipped days with their reasons, the racer file of the period in force, the breakdowns adding up
// to the span, the CSV tables and stopping a run.
#include "backtest/backtest.h"
#include "raceday/check_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/text.h"
#include "gen/lzh.h"
#include "input/archive.h"
#include "input/racer_file.h"
#include "output/output_run.h"
#include "results/forecast_check.h"
#include "results/results_file.h"
#include "raceday/entry_load.h"
#include "raceday/output_commands.h"
#include "raceday/race_day_store.h"
#include "test_support.h"

using namespace ap;
using namespace aptest;
namespace fs = std::filesystem;

namespace {

CalendarDate D(const char* iso) { return *ParseIsoDate(iso); }

BacktestResult RunSpan(const fs::path& folder, const char* from, const char* to, const std::u16string& fan = u"",
                       const std::u16string& fanFolder = u"") {
    BacktestOptions o;
    o.Folder = FromFsPath(folder);
    o.From = D(from);
    o.To = D(to);
    o.RacerFile = fan;
    o.RacerFolder = fanFolder;
    return RunBacktest(o);
}

std::vector<std::u16string> ReportLines(const fs::path& p) {
    std::vector<std::u16string> lines;
    const std::string bytes = ReadBytes(p);  // the lines are views into it
    for (std::string_view l : SplitLines(bytes)) lines.push_back(DecodeCp932(l));
    return lines;
}

// The way a user gets the check report of a day: the entry archive loaded, 全競艇場予想 into
// AP + date, 予想結果ファイルの照合 against the results archive beside it.
std::vector<std::u16string> CheckReportOfDay(const fs::path& day, const std::string& yymmdd, const fs::path& fan) {
    TempDir app;
    RaceDayStore store;
    ScriptedPlatform platform;
    store.AppFolder = app.text();
    store.ArchiveSupport = 1;
    if (!fan.empty()) LoadRacerFile(store, FromFsPath(fan));
    EXPECT_TRUE(LoadEntryFile(store, platform, nullptr, FromFsPath(day / ("b" + yymmdd + ".lzh"))).loaded);
    const std::u16string forecast = FromFsPath(day / ("AP" + yymmdd + ".TXT"));
    platform.files.push_back(forecast);
    EXPECT_EQ(RunAllVenueOutput(store, platform, nullptr).end, OutputRunEnd::Completed);
    platform.files.push_back(FromFsPath(day / ("AR" + yymmdd + ".TXT")));
    platform.answers.push_back(MsgAnswer::No);
    const CheckOutcome o = RunForecastCheck(store, platform, nullptr, forecast);
    EXPECT_EQ(o.Ended, CheckOutcome::End::Written) << ToUtf8(platform.messages.back().text);
    return ReportLines(day / ("AR" + yymmdd + ".TXT"));
}

std::string Iso(const std::string& yymmdd) {
    return "20" + yymmdd.substr(0, 2) + "-" + yymmdd.substr(2, 2) + "-" + yymmdd.substr(4, 2);
}

Figures Sum(const std::vector<BreakdownRow>& rows) {
    Figures f;
    for (const BreakdownRow& r : rows) {
        f.Races += r.Values.Races;
        f.Hits += r.Values.Hits;
        f.Stake += r.Values.Stake;
        f.Return += r.Values.Return;
    }
    return f;
}

}  // namespace

// Each case is a real day copied from two archives or, when entry is empty, a day generated from a
// seed and generator arguments; seed and generatorArgs are only read for generated days.
TEST(Backtest, OneDayEqualsTheCheckReportOfItsForecastFile) {
    struct Case {
        std::string yymmdd;
        fs::path entry, results;  // archives to copy; empty: a generated day
        unsigned seed = 0;
        std::string generatorArgs;
    } cases[] = {
        {"240401", RealData("b240401.lzh"), RealData("k240401.lzh"), 0, ""},
        {"200222", TestData("history/b200222.lzh"), TestData("history/k200222.lzh"), 0, ""},
        {"220809", TestData("history/b220809.lzh"), TestData("history/k220809.lzh"), 0, ""},
        {"220813", TestData("history/b220813.lzh"), TestData("history/k220813.lzh"), 0, ""},
        {"240603", {}, {}, 5, "--date 240603 --finished"},
        {"240604", {}, {}, 6, "--date 240604 --venues 12"},  // one venue not finished
    };
    // Counts each kind of report line over all cases together, so each special case only has to
    // occur on some day of the set, not on every day.
    std::map<std::string, int> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yymmdd);
        TempDir day;
        fs::path fan;
        if (c.entry.empty()) {
            ASSERT_EQ(RunGenerator(day.path(), c.seed, c.generatorArgs), 0);
            // The generator writes plain B and K text files beside its archives; removing them
            // makes the back-test and the check read the generated day from its archives, as they
            // do the real days.
            for (const char* plain : {"B", "K"}) fs::remove(day / (plain + c.yymmdd + ".TXT"));
            // The generator also writes fan2404.txt, which then serves as the racer file of both
            // the back-test and the check, so both forecast from the same racer statistics.
            fan = day / "fan2404.txt";
        } else {
            fs::copy_file(c.entry, day / c.entry.filename());
            fs::copy_file(c.results, day / c.results.filename());
        }
        // From and To are the same date, so the span holds exactly one day row.
        const BacktestResult r = RunSpan(day.path(), Iso(c.yymmdd).c_str(), Iso(c.yymmdd).c_str(),
                                         fan.empty() ? u"" : FromFsPath(fan));
        ASSERT_EQ(r.Days.size(), 1u);
        const DayRow& row = r.Days[0];
        // The day row names its racer file by file name only, not by its full path.
        EXPECT_EQ(row.RacerFile, fan.empty() ? u"" : u"fan2404.txt");

        const std::vector<std::u16string> report = CheckReportOfDay(day.path(), c.yymmdd, fan);
        // The check report ends with six summary lines; comparing them to CheckSummaryLines of the
        // back-test's totals shows the day's figures equal the check's.
        ASSERT_GE(report.size(), 6u);
        const std::vector<std::u16string> summary(report.end() - 6, report.end());
        EXPECT_EQ(summary, CheckSummaryLines(row.Totals));

        // Lines are recognised by the tails and markers the check writes, so the tally shows which
        // special cases these days actually exercised.
        for (const std::u16string& line : report) {
            if (EndsWith(line, kCheckRaceVoidTail)) ++seen["void race"];
            if (EndsWith(line, kCheckCancelledTail)) ++seen["cancelled race"];
            if (line.find(kCheckDeadHeatTail) != std::u16string::npos) ++seen["dead heat"];
            if (line.find(u" 返還 ") != std::u16string::npos) ++seen["refund"];
            if (line == kCheckNotFinishedLine) ++seen["venue without results"];
        }
        // The generated day with an unfinished venue still gets a check report with totals, but
        // the back-test skips it and adds no races to the span.
        if (row.Skipped) {
            ++seen["skipped"];
            EXPECT_EQ(row.Values.Races, 0);
            continue;
        }
        // A day that counts adds exactly its check's totals.
        EXPECT_EQ(r.Total.Races, row.Totals.Races);
        EXPECT_EQ(r.Total.Hits, row.Totals.Hits);
        // Stake is 100 per ticket: a day with 37 tickets stakes 3700. Return is the check's payout
        // total unchanged.
        EXPECT_EQ(r.Total.Stake, 100 * row.Totals.Tickets);
        EXPECT_EQ(r.Total.Return, row.Totals.PayoutTotal);
    }
    // Every special case must have appeared on at least one day, so data that stops producing one
    // makes the test fail instead of quietly covering less.
    for (const char* kase : {"void race", "cancelled race", "dead heat", "refund", "venue without results"})
        EXPECT_GE(seen[kase], 1) << kase;
    EXPECT_EQ(seen["skipped"], 1);  // the generated day with a venue not finished
}

// Archives whose members are named in code page 932 (made by a Japanese archiver) count as the
// official ones do: the back-test reads them with the one archive reader the extractor uses.
TEST(Backtest, ArchivesWithMembersNamedInCodePage932) {
    TempDir official, renamed;
    // Each official archive is rewritten as a stored archive whose single member carries a code
    // page 932 name and the original member's bytes.
    const std::pair<const char*, const char*> archives[] = {{"b240401.lzh", "\x8f\x6f\x91\x96\x95\x5c.TXT"},
                                                             {"k240401.lzh", "\x8c\x8b\x89\xca.TXT"}};
    for (const auto& [name, member] : archives) {
        fs::copy_file(RealData(name), official / name);
        // A failed read of the official member ends the test, since no renamed archive could be
        // built from it.
        const std::optional<std::string> bytes = ReadArchiveMember(FromFsPath(RealData(name)));
        ASSERT_TRUE(bytes.has_value());
        WriteBytes(renamed / name, gen::LzhStoredArchive(member, *bytes, 0));
    }
    // Both folders are run over the same day; the renamed one must be counted, have races and
    // match the official run figure for figure.
    const BacktestResult a = RunSpan(official.path(), "2024-04-01", "2024-04-01");
    const BacktestResult b = RunSpan(renamed.path(), "2024-04-01", "2024-04-01");
    ASSERT_EQ(b.Days.size(), 1u);
    EXPECT_FALSE(b.Days[0].Skipped);
    EXPECT_GT(b.Total.Races, 0);
    EXPECT_EQ(b.Total.Races, a.Total.Races);
    EXPECT_EQ(b.Total.Hits, a.Total.Hits);
    EXPECT_EQ(b.Total.Stake, a.Total.Stake);
    EXPECT_EQ(b.Total.Return, a.Total.Return);
}

TEST(Backtest, SkippedDaysAreListedWithTheirReasons) {
    TempDir root;
    // Folder a holds a finished generated 06-03, the one day that counts; folder b a 06-07 with a
    // venue not finished, which gives the last reason.
    ASSERT_EQ(RunGenerator(root / "a", 3, "--date 240603 --finished"), 0);
    ASSERT_EQ(RunGenerator(root / "b", 4, "--date 240607"), 0);  // a venue not finished
    // Folder c builds the remaining failures from copies: results without an entry file (06-04),
    // an entry file without results (06-05) and a broken entry archive with a results file
    // (06-06).
    fs::create_directories(root / "c");
    fs::copy_file(root / "a/K240603.TXT", root / "c/K240604.TXT");                 // results only
    fs::copy_file(root / "a/B240603.TXT", root / "c/b240605.TXT");                 // entry only
    fs::copy_file(TestData("truncated.lzh"), root / "c/b240606.lzh");              // broken archive
    // The lower-case name must still be found as the results of 06-06, so the archive's failure,
    // not a missing file, decides that day.
    fs::copy_file(root / "a/K240603.TXT", root / "c/k240606.txt");
    // The span is searched below the root, since every day file sits in one of the subfolders a, b
    // or c.
    const BacktestResult r = RunSpan(root.path(), "2024-06-02", "2024-06-07");
    // 06-02 to 06-07 inclusive makes six rows, one per calendar day, even for 06-02, which has no
    // files anywhere.
    ASSERT_EQ(r.Days.size(), 6u);
    struct Expect {
        const char* date;
        bool skipped;
        std::u16string reason;
    } expected[] = {
        {"2024-06-02", true, u"出走表ファイルがありません"},
        {"2024-06-03", false, u""},
        {"2024-06-04", true, u"出走表ファイルがありません"},
        {"2024-06-05", true, u"競走結果ファイルがありません"},
        {"2024-06-06", true, u"出走表ファイルを読めません（lzhファイルを展開できません）"},
        {"2024-06-07", true, u"全レース終了前の競走結果です（"},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].date);
        EXPECT_EQ(IsoDateText(r.Days[i].Day), expected[i].date);
        EXPECT_EQ(r.Days[i].Skipped, expected[i].skipped);
        // Reasons are compared by prefix, so the 06-07 reason may carry details after its opening
        // bracket.
        EXPECT_TRUE(StartsWith(r.Days[i].Reason, expected[i].reason)) << ToUtf8(r.Days[i].Reason);
        EXPECT_EQ(r.Days[i].RacerFile, u"");  // no racer file given
    }
    EXPECT_EQ(r.DaysChecked, 1);
    EXPECT_EQ(r.DaysSkipped, 5);
    EXPECT_GT(r.Total.Races, 40);
    // The cumulative figures stand still over skipped days.
    EXPECT_EQ(r.Days[5].CumulativeStake, r.Total.Stake);
    EXPECT_EQ(r.Days[0].CumulativeStake, 0);

    // A missing folder is an error of the run, not of a day.
    EXPECT_THROW(RunSpan(root / "none", "2024-06-02", "2024-06-03"), AppError);
}

TEST(Backtest, RacerFileOfThePeriodInForce) {
    // Periods run May to October and November to April, the latter across the year end: 2021-04-30
    // still takes fan2010, and 2000-03-15 falls in the period from November 1999, so fan9910.
    const std::pair<const char*, const char*> periods[] = {
        {"2020-05-01", "fan2004"}, {"2020-10-31", "fan2004"}, {"2020-11-01", "fan2010"},
        {"2020-12-31", "fan2010"}, {"2021-01-01", "fan2010"}, {"2021-04-30", "fan2010"},
        {"2000-03-15", "fan9910"}, {"2024-06-03", "fan2404"},
    };
    for (const auto& [date, stem] : periods) EXPECT_EQ(RacerFileStem(RacerPeriodFor(D(date))), FromUtf8(stem)) << date;

    // Racer files in a folder of their own, found by the day's period; the June day uses fan2404,
    // the November day has none there and goes without racer statistics.
    TempDir root;
    ASSERT_EQ(RunGenerator(root / "days/jun", 3, "--date 240603 --finished"), 0);
    ASSERT_EQ(RunGenerator(root / "days/nov", 3, "--date 241105 --finished"), 0);
    fs::create_directories(root / "racers/old");
    // The June racer archive moves to a nested folder under an upper-case name and its text copy
    // is removed, so the day can only find it through RacerFolder, searched below its top level
    // regardless of case.
    fs::rename(root / "days/jun/fan2404.lzh", root / "racers/old/FAN2404.LZH");
    fs::remove(root / "days/jun/fan2404.txt");
    // The span covers every calendar day from June 3 to November 5; the days between have no files
    // but still get rows, as the size check shows.
    const BacktestResult r = RunSpan(root / "days", "2024-06-03", "2024-11-05", u"", FromFsPath(root / "racers"));
    ASSERT_EQ(r.Days.size(), static_cast<size_t>(DaysInSpan(D("2024-06-03"), D("2024-11-05"))));
    EXPECT_EQ(r.Days.front().RacerFile, u"FAN2404.LZH");
    // No racer file of the November period exists, so that day runs without one rather than being
    // skipped.
    EXPECT_EQ(r.Days.back().RacerFile, u"");
    EXPECT_FALSE(r.Days.front().Skipped);
    EXPECT_FALSE(r.Days.back().Skipped);

    // The racer statistics change the forecast: the same June day without them has other picks.
    auto picksOfJune3 = [&](const std::u16string& fanFolder) {
        std::vector<std::u16string> lines;
        BacktestOptions o;
        o.Folder = FromFsPath(root / "days");
        o.From = o.To = D("2024-06-03");
        o.RacerFolder = fanFolder;
        o.OnRace = [&](const BacktestRace& race) { lines.push_back(race.Race.ForecastLine); };
        EXPECT_EQ(RunBacktest(o).Days[0].RacerFile, fanFolder.empty() ? u"" : u"FAN2404.LZH");
        return lines;
    };
    const std::vector<std::u16string> with = picksOfJune3(FromFsPath(root / "racers"));
    const std::vector<std::u16string> without = picksOfJune3(u"");
    // Same number of races but different lines: the racer statistics change the picks, not which
    // races get a forecast.
    EXPECT_EQ(with.size(), without.size());
    EXPECT_NE(with, without);
}

TEST(Backtest, BreakdownsAndDaysAddUpToTheSpan) {
    TempDir root;
    // Real days 08-09 and 08-13 plus a generated 08-10 in a subfolder make three checked days in a
    // five-day span.
    for (const std::string name : {"b220809.lzh", "k220809.lzh", "b220813.lzh", "k220813.lzh"})
        fs::copy_file(TestData("history/" + name), root / name);
    ASSERT_EQ(RunGenerator(root / "gen", 9, "--date 220810 --finished"), 0);
    long long racesSeen = 0;
    BacktestOptions o;
    o.Folder = root.text();
    o.From = D("2022-08-09");
    o.To = D("2022-08-13");
    // Called once per counted race; every race must carry one of the two bet types the forecast
    // uses.
    o.OnRace = [&](const BacktestRace& race) {
        ++racesSeen;
        EXPECT_TRUE(race.BetType == u"連複" || race.BetType == u"連単");
    };
    const BacktestResult r = RunBacktest(o);
    EXPECT_EQ(r.DaysChecked, 3);
    EXPECT_EQ(r.DaysSkipped, 2);  // 08-11 and 08-12 have no files
    EXPECT_EQ(racesSeen, r.Total.Races);
    // Each of the five breakdowns must split the span's totals exactly, so every counted race
    // falls in exactly one row of each.
    ASSERT_EQ(r.Breakdowns.size(), 5u);
    for (const Breakdown& b : r.Breakdowns) {
        const Figures sum = Sum(b.Rows);
        EXPECT_EQ(sum.Races, r.Total.Races) << b.Id;
        EXPECT_EQ(sum.Hits, r.Total.Hits) << b.Id;
        EXPECT_EQ(sum.Stake, r.Total.Stake) << b.Id;
        EXPECT_EQ(sum.Return, r.Total.Return) << b.Id;
    }
    long long races = 0, stake = 0;
    // Day rows must add up to the span, and each day's cumulative stake is the sum of stakes up to
    // and including it, a skipped day adding zero.
    for (const DayRow& d : r.Days) {
        races += d.Values.Races;
        stake += d.Values.Stake;
        EXPECT_EQ(d.CumulativeStake, stake);
        if (!d.Skipped) {
            EXPECT_EQ(d.Values.Stake, 100 * d.Totals.Tickets);
            EXPECT_EQ(d.Values.Return, d.Totals.PayoutTotal);
        }
    }
    EXPECT_EQ(races, r.Total.Races);
    // Rows in their natural order: race numbers ascending, the two bet types, known verdicts.
    const Breakdown& byRace = r.Breakdowns[2];
    // Race keys sort as numbers: 12R comes last, not between 1R and 2R as text order would put it.
    EXPECT_EQ(byRace.Rows.front().Key, u"1R");
    EXPECT_EQ(byRace.Rows.back().Key, u"12R");
    EXPECT_EQ(r.Breakdowns[4].Rows.size(), 2u);
    EXPECT_EQ(r.Breakdowns[4].Rows[0].Key, u"連複");
    for (const BreakdownRow& row : r.Breakdowns[3].Rows)
        EXPECT_TRUE(row.Key == u"軸堅い" || row.Key == u"三つ巴" || row.Key == u"特報" || row.Key == u"一騎打" ||
                    row.Key == u"なし")
            << ToUtf8(row.Key);
    // All three checked days lie in August 2022, so the month breakdown has one row.
    EXPECT_EQ(r.Breakdowns[0].Rows.size(), 1u);  // one month
    EXPECT_EQ(r.Breakdowns[0].Rows[0].Key, u"2022-08");
}

TEST(Backtest, FiguresOfARunOfRaces) {
    struct Case {
        std::vector<bool> hits;
        int longest;
        double hitPercent;
    } cases[] = {
        {{}, 0, 0},
        {{true, true}, 0, 100},
        {{false, false, true, false}, 2, 25},
        {{false, true, false, false, false}, 3, 20},
    };
    for (const Case& c : cases) {
        Figures f;
        // Every race stakes 700 and a hit returns 1500; only the hit pattern differs between
        // cases.
        for (bool hit : c.hits) f.Add(hit, 700, hit ? 1500 : 0);
        // The longest run of misses: false,false,true,false gives 2, false,true,false,false,false
        // gives 3, and two hits or no races give 0. Hit percent is 1 of 4 = 25 and 1 of 5 = 20,
        // and 0 with no races.
        EXPECT_EQ(f.LongestWithoutHit, c.longest);
        EXPECT_DOUBLE_EQ(f.HitPercent(), c.hitPercent);
    }
    Figures f;
    // Two hits paying 1230 and 770 average 1000 per hit, not per race (2000/3 would be 666); 2000
    // returned on 1000 staked gives 200 percent, and the third race adds neither.
    f.Add(true, 500, 1230);
    f.Add(true, 500, 770);
    f.Add(false, 0, 0);
    EXPECT_EQ(f.AveragePayout(), 1000);
    EXPECT_DOUBLE_EQ(f.ReturnPercent(), 200);
    // With nothing staked the return percentage is 0 instead of a division by zero.
    EXPECT_EQ(Figures{}.ReturnPercent(), 0);

    const std::pair<const char16_t*, const char16_t*> verdicts[] = {
        {u" 4R  連単  1⇔2  1⇔3  1→4  1→5  1→6 軸堅い", u"軸堅い"},
        {u" 5R  連単  1⇔2  1⇔3  2→3  3→2 三つ巴", u"三つ巴"},
        {u" 6R  連単  1⇔2  1⇔3          特　報", u"特報"},
        {u" 7R  連単  1⇔2  1⇔3  2→3  2→4  1→4 一騎打", u"一騎打"},
        {u" 8R  連単  1⇔2  1⇔3  2→3  1→4 ", u"なし"},
    };
    for (const auto& [line, key] : verdicts) EXPECT_EQ(VerdictKey(line), key) << ToUtf8(line);
}

TEST(Backtest, DatesAndFileNames) {
    // Only zero-padded real dates with dashes pass: Feb 29 only in a leap year, no month 13, no
    // June 31.
    const std::pair<const char*, bool> dates[] = {{"2020-02-29", true}, {"2021-02-29", false}, {"2020-2-01", false},
                                                  {"2020-13-01", false}, {"20200201", false}, {"2020-06-31", false}};
    for (const auto& [text, ok] : dates) EXPECT_EQ(ParseIsoDate(text).has_value(), ok) << text;
    EXPECT_EQ(IsoDateText(NextDay(D("2020-12-31"))), "2021-01-01");
    // June 1 to July 31 inclusive is 30 + 31 = 61 days; a span whose end is before its start holds
    // 0.
    EXPECT_EQ(DaysInSpan(D("2020-06-01"), D("2020-07-31")), 61);
    EXPECT_EQ(DaysInSpan(D("2020-06-02"), D("2020-06-01")), 0);

    TempDir root;
    fs::create_directories(root / "x/y");
    // Names show the matching rules: any case, any depth, .lzh or .txt. A seven-digit name, a
    // wrong letter or month 13 is not indexed, which leaves two days; fan files go to the racer
    // index.
    for (const char* name : {"x/b200601.lzh", "x/y/B200601.TXT", "K200601.LZH", "k200602.txt", "b2006011.lzh",
                             "a200601.lzh", "k201301.txt", "fan2004.txt", "x/FAN2010.LZH", "fan2004.lzh"})
        WriteBytes(root / name, "");
    const auto days = IndexRaceFiles(root.text());
    ASSERT_EQ(days.size(), 2u);
    const DayFiles& june1 = days.at(D("2020-06-01"));
    EXPECT_EQ(june1.Entry, FromFsPath(root / "x/y/B200601.TXT"));  // the plain file before the archive
    // 06-01 has a single results file, the upper-case archive at the root.
    EXPECT_EQ(june1.Results, FromFsPath(root / "K200601.LZH"));
    // 06-02 has only a results file, so its entry path stays empty.
    EXPECT_EQ(days.at(D("2020-06-02")).Entry, u"");
    // Racer files are keyed by lower-case stem; fan2004 exists as .txt and .lzh and, as with day
    // files, the .txt is chosen.
    const auto racers = IndexRacerFiles(root.text());
    ASSERT_EQ(racers.size(), 2u);
    EXPECT_EQ(racers.at(u"fan2004"), FromFsPath(root / "fan2004.txt"));
    EXPECT_EQ(racers.at(u"fan2010"), FromFsPath(root / "x/FAN2010.LZH"));

    // An archive reads as its member; a broken one raises 53.
    ASSERT_EQ(RunGenerator(root / "g", 2), 0);
    // An archive must read as exactly the bytes of its plain twin.
    EXPECT_EQ(ReadRaceFileBytes(FromFsPath(root / "g/k240401.lzh")), ReadBytes(root / "g/K240401.TXT"));
    try {
        ReadRaceFileBytes(FromFsPath(TestData("truncated.lzh")));
        ADD_FAILURE() << "a truncated archive was read";
    } catch (const AppError& e) {
        // A broken archive is reported with the same error number as a missing file.
        EXPECT_EQ(e.number(), kFileNotFound);
    }
}

TEST(Backtest, CsvBlocksAndStoppingARun) {
    TempDir root;
    ASSERT_EQ(RunGenerator(root.path(), 3, "--date 240603 --finished"), 0);
    // 06-04 gets copies of 06-03's files under lower-case names; 06-05 has no files at all.
    fs::copy_file(root / "B240603.TXT", root / "b240604.txt");
    fs::copy_file(root / "K240603.TXT", root / "k240604.txt");
    BacktestOptions o;
    o.Folder = root.text();
    o.From = D("2024-06-03");
    o.To = D("2024-06-05");
    std::vector<int> progress;
    // Progress is recorded as n*10+total, so 13 means day 1 of 3; returning false when n reaches 2
    // asks the run to stop.
    o.Progress = [&](int n, int total, const CalendarDate&) {
        progress.push_back(n * 10 + total);
        return n < 2;
    };
    const BacktestResult stopped = RunBacktest(o);
    EXPECT_TRUE(stopped.Stopped);
    // Progress is called before each day: day 1 runs, the call for day 2 returns false, and the
    // run stops with one day done.
    EXPECT_EQ(progress, (std::vector<int>{13, 23}));
    ASSERT_EQ(stopped.Days.size(), 1u);

    // Without a progress callback the same span runs through all three days.
    o.Progress = nullptr;
    const BacktestResult r = RunBacktest(o);
    const std::string csv = BacktestCsv(r);
    // Blocks: a title line, a header row, rows; an empty line between blocks.
    std::vector<std::vector<std::string>> blocks(1);
    for (std::string_view line : SplitLines(csv)) {
        if (line.empty()) blocks.emplace_back();
        else blocks.back().emplace_back(line);
    }
    // Seven blocks: the span total, the days, then the five breakdowns.
    ASSERT_EQ(blocks.size(), 7u);
    const char* titles[] = {"合計", "日別", "月別", "場別", "レース番号別", "判定別", "舟券別"};
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_GE(blocks[i].size(), 3u) << titles[i];
        EXPECT_EQ(blocks[i][0], titles[i]);
        EXPECT_NE(blocks[i][1].find("的中率(%)"), std::string::npos) << titles[i];
    }
    // Title, header and one row for each of the three days.
    ASSERT_EQ(blocks[1].size(), 2u + 3);  // three days
    // The skipped 06-05 row starts with its date, its skip mark and its reason, then zero figures;
    // only the start of the row is compared.
    EXPECT_EQ(blocks[1][4].rfind("2024-06-05,除外,出走表ファイルがありません,なし,0,0,0.0,0,0,0.0,0,0,", 0), 0u) << blocks[1][4];
    // Both days hold the same files: the figures of the second are those of the first again.
    EXPECT_EQ(r.Days[1].Values.Races, r.Days[0].Values.Races);
    // Day 2 returns what day 1 did, so the cumulative return after it is twice day 1's.
    EXPECT_EQ(r.Days[1].CumulativeReturn, 2 * r.Days[0].Values.Return);
    const std::string totalRow = blocks[0][2];
    // The first cell of the total row is the span, its two dates joined by a full-width tilde.
    EXPECT_EQ(totalRow.substr(0, totalRow.find(',')), "2024-06-03～2024-06-05");
    // The summary text must state the span's race count followed by レース.
    EXPECT_NE(ToUtf8(BacktestSummaryText(r)).find(std::to_string(r.Total.Races) + "レース"), std::string::npos);
}
