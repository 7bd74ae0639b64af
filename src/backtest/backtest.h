// The back-test: how a forecast method did over a span of days. For every day of the span, in date
// order, the day's entry and results files are found in a folder, the all-venue forecast is written
// in memory and checked against the results with the check of the check report itself, and the
// day's figures are added to the span's totals and breakdowns. One day of a back-test therefore
// equals the check report of that day's all-venue forecast file.
//
// Days are streamed: only the figures and one row per day are kept, never the files of a day that
// is done. A day that cannot be checked (no entry or results file, a file that cannot be read, a
// results file whose races are not all in) is listed as skipped with its reason. The racer file of a
// day is the one given, or, from a folder, the one of the period in force for the day; a day without
// one is forecast without racer statistics and marked so. Nothing here raises for a bad day; the
// run raises only when the folder itself cannot be read (AppError 76).
#pragma once

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "output/forecast_file.h"
#include "results/forecast_check.h"

namespace ap {

class RaceDay;

// The official files of one day found in a folder.
struct DayFiles {
    std::u16string Entry;    // bYYMMDD.lzh or BYYMMDD.TXT, any letter case
    std::u16string Results;  // kYYMMDD.lzh or KYYMMDD.TXT, any letter case
};

// Every day file under `folder` and its subfolders, by date (names read by ParseDayFileName). Where a day has
// both an archive and a plain file, the plain file is read. AppError 76 when the folder is missing.
std::map<CalendarDate, DayFiles> IndexRaceFiles(std::u16string_view folder);

// Racer files (fanYYMM.txt or .lzh, any letter case) under `folder` and its subfolders, by stem
// (RacerFileStem); the racer file of a day is the one of RacerFileStem(RacerPeriodFor(day)).
std::map<std::u16string, std::u16string> IndexRacerFiles(std::u16string_view folder);

// The bytes of a race file: the member of an LZH archive (recognised by its content or name) or
// the plain file. AppError 53 for an archive that cannot be unpacked, else the errors of reading.
std::string ReadRaceFileBytes(std::u16string_view path);

// Writes the forecast file of the race day and racer table of `source` to `out`. The back-test
// judges whatever such a function writes; the default is the all-venue forecast in the own format.
using ForecastStrategy = std::function<void(const ForecastSource& source, ForecastSink& out)>;
// Every venue of the entry file, 24 down to 1, in the own format: the all-venue run's file,
// written by the same writer as the windows' and the command line's runs.
void OwnAllVenueForecast(const ForecastSource& source, ForecastSink& out);

// Figures of a set of counted races (the check's races: races whose payouts were evaluated).
struct Figures {
    long long Races = 0;
    long long Hits = 0;
    long long Stake = 0;   // yen: 100 per ticket
    long long Return = 0;  // yen: the payouts of the hits
    int LongestWithoutHit = 0;
    int CurrentWithoutHit = 0;  // the run going on at the last race added

    void Add(bool hit, long long stake, long long payout);
    double HitPercent() const;     // 0 without races
    double ReturnPercent() const;  // 0 without stake
    long long AveragePayout() const;  // integer part; 0 without hits
};

struct BreakdownRow {
    std::u16string Key;
    Figures Values;
};

// Figures by one property of a race, rows in their natural order (month, venue number, race
// number, the order of the verdicts and bet types).
struct Breakdown {
    std::string Id;       // "month", "venue", "race", "verdict", "bet_type"
    std::u16string Title;  // "月別" ...
    std::u16string KeyTitle;
    std::vector<BreakdownRow> Rows;
};

// One day of the span.
struct DayRow {
    CalendarDate Day;
    bool Skipped = false;
    std::u16string Reason;     // why it was skipped
    std::u16string RacerFile;  // file name of the racer file used; empty: no racer statistics
    CheckTotals Totals;        // the check's totals of the day (those of its report)
    Figures Values;
    long long CumulativeStake = 0;   // of the span up to and including this day
    long long CumulativeReturn = 0;
};

// A counted race as the back-test saw it, for a caller that keeps its own records.
struct BacktestRace {
    CalendarDate Day;
    const CheckedRace& Race;
    std::u16string Verdict;  // breakdown key of the verdict
    std::u16string BetType;  // "連複" or "連単"
};

struct BacktestOptions {
    std::u16string Folder;
    CalendarDate From;
    CalendarDate To;
    std::u16string RacerFile;    // one racer file for every day, or
    std::u16string RacerFolder;  // the racer files by period; neither: no racer statistics
    ForecastStrategy Strategy;   // empty: OwnAllVenueForecast
    // Before each day: its number (1-based) of `total` days. Returning false stops the run there.
    std::function<bool(int day, int total, const CalendarDate& date)> Progress;
    std::function<void(const BacktestRace&)> OnRace;
    // After each checked day: the day's entry file as read and its results file's bytes.
    std::function<void(const CalendarDate&, const RaceDay& day, std::string_view resultsBytes)> OnDay;
};

struct BacktestResult {
    CalendarDate From, To;
    bool Stopped = false;  // Progress asked to stop; the figures are those of the days done
    int DaysChecked = 0;
    int DaysSkipped = 0;
    Figures Total;
    std::vector<DayRow> Days;
    std::vector<Breakdown> Breakdowns;  // month, venue, race, verdict, bet type
};

BacktestResult RunBacktest(const BacktestOptions& options);

// The verdict of a forecast race line as a breakdown key: "軸堅い", "三つ巴", "特報", "一騎打" or "なし".
std::u16string VerdictKey(std::u16string_view forecastLine);

// The tables as UTF-8 CSV: one block per table (a title line, a header row, the rows), blocks
// separated by an empty line: 合計, 日別 (with the cumulative stake and return), then each breakdown.
std::string BacktestCsv(const BacktestResult& result);

// The figures' columns of the CSV tables: the header cells and a row's cells.
std::string_view FigureCsvHeader();
std::string FigureCsvCells(const Figures& figures);

// Short texts for people: the span's figures in a few lines (no line end after the last).
std::u16string BacktestSummaryText(const BacktestResult& result);

}  // namespace ap
