/*
 * Runs the back-test and renders its results. IndexRaceFiles finds each day's entry and results
 * files, and RunBacktest walks the span one date at a time. For each date, RacerSource supplies
 * the racer table of the day's period, reloading only when the file changes. CheckOneDay has the
 * strategy write the forecast into memory, parses it with the results-file reader and checks it
 * against the day's results. Each counted race is added to the totals, the day's row and five
 * BreakdownBuilders, which keep rows by key and sort them at the end. BacktestCsv and
 * BacktestSummaryText turn the finished BacktestResult into CSV and a short text.
 */
#include "backtest/backtest.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/bet_type.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "core/venues.h"
#include "input/archive.h"
#include "input/entry_file.h"
#include "input/plain_race_file.h"
#include "input/racer_file.h"
#include "output/forecast_file.h"
#include "output/output_run.h"
#include "results/results_file.h"
#include "results/results_location.h"

namespace ap {

namespace {

namespace fs = std::filesystem;

// Calls `visit` for every regular file under `folder` (links to files count; link loops and
// unreadable subfolders are passed over).
template <typename Visit>
void ForEachFileUnder(std::u16string_view folder, Visit visit) {
    // A root that is not a folder, or one whose walk cannot start, raises kPathNotFound. Because
    // IndexRaceFiles and IndexRacerFiles go through here, a missing folder makes them raise.
    const fs::path root = ToFsPath(folder);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw AppError(kPathNotFound);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) throw AppError(kPathNotFound);
    for (; it != end; it.increment(ec)) {
        // Folders with denied permission are skipped by the iterator option; any other error
        // during the walk ends it quietly, keeping the files already visited.
        if (ec) break;
        std::error_code fileEc;
        // The entry's is_regular_file follows symbolic links, so a link to a file is visited. A
        // broken link only sets fileEc and is passed over.
        if (it->is_regular_file(fileEc)) visit(it->path());
    }
}

// Price of one ticket in yen; a race bought with 3 tickets stakes 300 yen.
constexpr long long kTicketYen = 100;

// The verdicts in the order of their rows, and the texts the forecast line ends with.
struct VerdictText {
    std::u16string_view LineEnd;
    std::u16string_view Key;
};
constexpr VerdictText kVerdicts[] = {
    {u"軸堅い", u"軸堅い"}, {u"三つ巴", u"三つ巴"}, {u"特　報", u"特報"}, {u"一騎打", u"一騎打"}, {u"", u"なし"}};

// Position of the key in kVerdicts, e.g. "三つ巴" gives 1. A key not in the table gets the table's
// size, 5, and sorts after all the others.
int VerdictOrder(std::u16string_view key) {
    for (size_t i = 0; i < std::size(kVerdicts); ++i)
        if (kVerdicts[i].Key == key) return static_cast<int>(i);
    return static_cast<int>(std::size(kVerdicts));
}

// The year-and-month part of the ISO date text; 2024-03-15 gives "2024-03".
std::u16string MonthKey(const CalendarDate& d) { return FromUtf8(IsoDateText(d).substr(0, 7)); }

// Venue 4 becomes "04 " followed by its name. The rows are still ordered by the venue number
// passed to Row, not by this text.
std::u16string VenueKey(int venue) { return TwoDigits(venue) + u" " + VenueName(venue); }

// Collects a breakdown's rows by key; the order of a row is given when it is first seen.
class BreakdownBuilder {
public:
    BreakdownBuilder(std::string id, std::u16string title, std::u16string keyTitle) {
        b_.Id = std::move(id);
        b_.Title = std::move(title);
        b_.KeyTitle = std::move(keyTitle);
    }
    // The first call for a key fixes its order; the order passed on later calls is ignored. The
    // returned reference points into a vector that a later new key may reallocate, so callers use
    // it at once.
    Figures& Row(const std::u16string& key, long long order) {
        auto it = index_.find(key);
        if (it != index_.end()) return b_.Rows[it->second].Values;
        index_.emplace(key, b_.Rows.size());
        order_.push_back(order);
        b_.Rows.push_back({key, {}});
        return b_.Rows.back().Values;
    }
    // Rows are sorted by their order value, and the stable sort keeps rows with equal values in
    // first-seen order. For example, months seen as 202404 then 202403 come out 202403 first. The
    // builder itself is left unchanged.
    Breakdown Take() {
        std::vector<size_t> idx(b_.Rows.size());
        for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return order_[a] < order_[b]; });
        Breakdown sorted = b_;
        sorted.Rows.clear();
        for (size_t i : idx) sorted.Rows.push_back(b_.Rows[i]);
        return sorted;
    }

private:
    Breakdown b_;
    // Maps each key to its position in b_.Rows; order_ runs in step with b_.Rows.
    std::map<std::u16string, size_t> index_;
    std::vector<long long> order_;
};

// The racer statistics for each day: one file, or the file of the period from a folder, loaded
// only when the period changes.
class RacerSource {
public:
    // A single racer file takes precedence over a folder. The folder is indexed once, here, and a
    // missing folder raises AppError through IndexRacerFiles.
    explicit RacerSource(const BacktestOptions& o) : file_(o.RacerFile) {
        if (file_.empty() && !o.RacerFolder.empty()) {
            byFolder_ = true;
            files_ = IndexRacerFiles(o.RacerFolder);
        }
    }

    // Loads the racer table of `day`; the name of the file used, empty for none.
    std::u16string LoadFor(const CalendarDate& day) {
        std::u16string path = file_;
        if (byFolder_) {
            // The stem of the period in force on the day selects the file. When that period has no
            // file, the path is empty and the day gets no racer statistics.
            auto it = files_.find(RacerFileStem(RacerPeriodFor(day)));
            path = it == files_.end() ? u"" : it->second;
        }
        // The load runs only when the path changes, so consecutive days of one period share a
        // table. A file that failed to load is not retried until the path changes, because loaded_
        // is set before the attempt.
        if (path != loaded_) {
            loaded_ = path;
            loadedOk_ = false;
            table_.clear();
            if (!path.empty()) {
                try {
                    std::vector<RacerRecord> table = ParseRacerRecords(ReadRaceFileBytes(path));
                    // A table with more than kMaxRacers records is refused. The refusal is caught
                    // below like a read failure, leaving the table empty.
                    if (static_cast<int>(table.size()) > kMaxRacers) throw AppError(kIndexOutOfRange);
                    table_ = std::move(table);
                    loadedOk_ = true;
                } catch (const std::exception&) {
                    // Unreadable: the day goes on without racer statistics and says so.
                }
            }
        }
        // Only a successful load reports a file name. A failed load reports none on every day it
        // applies to, so the day's row shows no racer statistics.
        return loadedOk_ ? FileNameOf(loaded_) : u"";
    }

    // The racer table loaded last (empty for none).
    std::span<const RacerRecord> Racers() const { return table_; }

private:
    std::vector<RacerRecord> table_;
    std::u16string file_;
    bool byFolder_ = false;
    std::map<std::u16string, std::u16string> files_;
    // Differs from the empty path, so the first call with no racer file still goes through the
    // reset branch.
    std::u16string loaded_ = u"\n";  // nothing loaded yet
    bool loadedOk_ = false;
};

std::u16string ReadFailure(std::u16string_view what, const std::exception& e) {
    // An AppError adds its description in parentheses after the message; any other exception gives
    // the bare message.
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return std::u16string(what) + u"を読めません（" + app->description() + u"）";
    return std::u16string(what) + u"を読めません";
}

// One day: the forecast in memory checked against the results. Fills the day's row; a day that
// cannot be checked is marked skipped with its reason.
CheckReport CheckOneDay(RaceDay& day, std::span<const RacerRecord> racers, const DayFiles& files,
                        const ForecastStrategy& strategy, DayRow& row, std::string& resultsBytes) {
    CheckReport report;
    // When both files are missing, the reason given is the missing entry file, because it is
    // tested first.
    if (files.Entry.empty() || files.Results.empty()) {
        row.Skipped = true;
        row.Reason = files.Entry.empty() ? u"出走表ファイルがありません" : u"競走結果ファイルがありません";
        return report;
    }
    try {
        // The caller's RaceDay is overwritten, so it holds this day's entry file when OnDay is
        // called.
        day = ReadEntryFile(ReadRaceFileBytes(files.Entry));
        day.EntryFileName = FileNameOf(files.Entry);
    } catch (const std::exception& e) {
        row.Skipped = true;
        row.Reason = ReadFailure(u"出走表ファイル", e);
        return report;
    }
    try {
        // The bytes go back through the out parameter so that RunBacktest can pass them to OnDay.
        resultsBytes = ReadRaceFileBytes(files.Results);
    } catch (const std::exception& e) {
        row.Skipped = true;
        row.Reason = ReadFailure(u"競走結果ファイル", e);
        return report;
    }
    try {
        ByteSink sink;
        // The forecast is written in the own format and read back with the results-file reader, so
        // CheckForecast compares two ResultsFile values.
        strategy(ForecastSource{day, racers}, sink);
        ResultsFile forecast = ResultsFileFromBytes(sink.bytes);
        sink.bytes.clear();
        ResultsFile results = ResultsFileFromBytes(resultsBytes);
        CheckForecast(forecast, results, report);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        row.Skipped = true;
        // The results file was read whole above: a failure here is of its layout (62), or another.
        row.Reason = ResultsReadFailureMessage(e, FileNameOf(files.Results)).value_or(ReadFailure(u"予想または競走結果", e));
        return report;
    }
    // The totals are copied before the unfinished-venue test, so a day skipped for that reason
    // still carries its check totals.
    row.Totals = report.Totals;
    if (!report.UnfinishedVenues.empty()) {
        row.Skipped = true;
        row.Reason = u"全レース終了前の競走結果です（";
        // Venue names are joined by "、", giving for example "（A、B）" for two unfinished venues.
        for (size_t i = 0; i < report.UnfinishedVenues.size(); ++i)
            row.Reason += (i ? u"、" : u"") + VenueName(report.UnfinishedVenues[i]);
        row.Reason += u"）";
    }
    return report;
}

// One decimal place; 25 prints as 25.0.
std::u16string Percent(double value) { return FormatNumber(value, u"0.0"); }

std::string Csv(std::u16string_view text) {
    std::string s = ToUtf8(text);
    // A cell is quoted only when it contains a comma, a quote, CR or LF. Inner quotes are doubled,
    // so a"b,c becomes "a""b,c".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Number(long long n) { return std::to_string(n); }

// The column order must match the cells of FigureCsvCells.
constexpr char kFigureHeader[] = "レース数,的中数,的中率(%),投資額(円),回収額(円),回収率(%),的中平均配当(円),最長連続不的中";

}  // namespace

std::string_view FigureCsvHeader() { return kFigureHeader; }

// Percentages have one decimal; the average payout is the integer part.
std::string FigureCsvCells(const Figures& f) {
    return Number(f.Races) + "," + Number(f.Hits) + "," + ToUtf8(Percent(f.HitPercent())) + "," + Number(f.Stake) + "," +
           Number(f.Return) + "," + ToUtf8(Percent(f.ReturnPercent())) + "," + Number(f.AveragePayout()) + "," +
           Number(f.LongestWithoutHit);
}

// ---------------------------------------------------------------------------------------------
// Dates and files

std::map<CalendarDate, DayFiles> IndexRaceFiles(std::u16string_view folder) {
    std::map<CalendarDate, DayFiles> days;
    ForEachFileUnder(folder, [&](const fs::path& p) {
        // Files whose names ParseDayFileName does not accept are ignored.
        const std::optional<DayFileName> name = ParseDayFileName(FromFsPath(p.filename()));
        if (!name) return;
        DayFiles& files = days[name->Day];
        std::u16string& slot = name->Kind == DayFileKind::Entry ? files.Entry : files.Results;
        // The plain file is read where both are there (no unpacking).
        if (slot.empty() || !name->Archive) slot = FromFsPath(p);
    });
    return days;
}

std::map<std::u16string, std::u16string> IndexRacerFiles(std::u16string_view folder) {
    std::map<std::u16string, std::u16string> files;
    ForEachFileUnder(folder, [&](const fs::path& p) {
        const std::u16string name = FromFsPath(p.filename());
        const std::optional<RacerPeriod> period = ParseRacerFileName(name);
        if (!period) return;
        std::u16string& slot = files[RacerFileStem(*period)];
        // The characters after the seven of fanYYMM are the extension, so FAN2404.TXT gives
        // ".txt". A plain text file replaces an archive already found for the same stem.
        if (slot.empty() || LowerAscii(name.substr(7)) == u".txt")
            slot = FromFsPath(p);
    });
    return files;
}

std::string ReadRaceFileBytes(std::u16string_view path) {
    if (IsLzhArchive(path)) {
        std::optional<std::string> member = ReadArchiveMember(path);
        // When no member can be read, a file that does not exist gets the bare kFileNotFound. A
        // file that exists but cannot be unpacked gets the same code with an unpacking message.
        if (!member) {
            std::error_code ec;
            if (!fs::exists(ToFsPath(path), ec)) throw AppError(kFileNotFound);
            throw AppError(kFileNotFound, u"lzhファイルを展開できません");
        }
        return std::move(*member);
    }
    return ReadPlainRaceFile(path);
}

void OwnAllVenueForecast(const ForecastSource& source, ForecastSink& out) {
    WriteForecastOutput(source, out, ForecastOutput{ForecastFormat::Own, AllVenuesOfDay(source.Day), {}});
}

// ---------------------------------------------------------------------------------------------
// Figures

void Figures::Add(bool hit, long long stake, long long payout) {
    // Every race adds its stake; only a hit adds its payout and resets the current streak.
    ++Races;
    Stake += stake;
    if (hit) {
        ++Hits;
        Return += payout;
        CurrentWithoutHit = 0;
    } else {
        // For miss, miss, hit, miss, LongestWithoutHit is 2 and CurrentWithoutHit ends at 1.
        LongestWithoutHit = std::max(LongestWithoutHit, ++CurrentWithoutHit);
    }
}

// For 3 hits in 12 races the result is 25.0.
double Figures::HitPercent() const { return Races > 0 ? 100.0 * static_cast<double>(Hits) / static_cast<double>(Races) : 0; }
double Figures::ReturnPercent() const {
    return Stake > 0 ? 100.0 * static_cast<double>(Return) / static_cast<double>(Stake) : 0;
}
// Integer division: 1051 yen over 2 hits gives 525.
long long Figures::AveragePayout() const { return Hits > 0 ? Return / Hits : 0; }

std::u16string VerdictKey(std::u16string_view forecastLine) {
    // Trailing whitespace is trimmed first. The first table entry whose ending matches wins, and
    // the entry with an empty ending is never tried.
    const std::u16string line = TrimRight(forecastLine);
    for (const VerdictText& v : kVerdicts)
        if (!v.LineEnd.empty() && EndsWith(line, v.LineEnd)) return std::u16string(v.Key);
    return u"なし";
}

// ---------------------------------------------------------------------------------------------
// The run

BacktestResult RunBacktest(const BacktestOptions& options) {
    BacktestResult result;
    result.From = options.From;
    result.To = options.To;
    // Indexing before the loop makes a missing or unreadable folder raise before any day is
    // processed.
    const std::map<CalendarDate, DayFiles> index = IndexRaceFiles(options.Folder);
    // With a missing racer folder, RacerSource raises here, which also ends the run before any
    // day.
    RacerSource racers(options);
    const ForecastStrategy strategy = options.Strategy ? options.Strategy : ForecastStrategy(OwnAllVenueForecast);

    BreakdownBuilder byMonth("month", u"月別", u"月"), byVenue("venue", u"場別", u"競艇場"),
        byRace("race", u"レース番号別", u"レース"), byVerdict("verdict", u"判定別", u"判定"),
        byBetType("bet_type", u"舟券別", u"舟券");

    // One RaceDay is reused for every day; CheckOneDay overwrites it when the entry file reads.
    RaceDay raceDay;
    const int total = DaysInSpan(options.From, options.To);
    CalendarDate day = options.From;
    for (int n = 1; n <= total; ++n, day = NextDay(day)) {
        // Progress is asked before each day. When it returns false, that day and all later ones
        // get no row.
        if (options.Progress && !options.Progress(n, total, day)) {
            result.Stopped = true;
            break;
        }
        DayRow row;
        row.Day = day;
        const auto found = index.find(day);
        const DayFiles files = found == index.end() ? DayFiles{} : found->second;
        // The racer file is loaded only when both day files exist, so a day skipped for a missing
        // file shows no racer file.
        if (!files.Entry.empty() && !files.Results.empty()) row.RacerFile = racers.LoadFor(day);
        std::string resultsBytes;
        const CheckReport report = CheckOneDay(raceDay, racers.Racers(), files, strategy, row, resultsBytes);
        if (!row.Skipped) {
            if (options.OnDay) options.OnDay(day, raceDay, resultsBytes);
            for (const CheckedRace& race : report.Races) {
                // Races that were not counted add nothing to any figures.
                if (race.Ended != CheckedRace::Outcome::Counted) continue;
                const long long stake = kTicketYen * race.Tickets;
                const std::u16string verdict = VerdictKey(race.ForecastLine);
                const std::u16string betType = race.Exacta ? kBetExacta : kBetQuinella;
                row.Values.Add(race.Hit, stake, race.Payout);
                result.Total.Add(race.Hit, stake, race.Payout);
                // The order value Year × 100 + Month, e.g. 202403, sorts months in time order
                // across years.
                byMonth.Row(MonthKey(day), day.Year * 100LL + day.Month).Add(race.Hit, stake, race.Payout);
                byVenue.Row(VenueKey(race.Venue), race.Venue).Add(race.Hit, stake, race.Payout);
                // The race number is the order, so "10R" follows "9R" instead of following text
                // order.
                byRace.Row(IntegerText(race.Race) + u"R", race.Race).Add(race.Hit, stake, race.Payout);
                byVerdict.Row(verdict, VerdictOrder(verdict)).Add(race.Hit, stake, race.Payout);
                // Quinella rows, order 0, come before exacta rows, order 1.
                byBetType.Row(betType, race.Exacta ? 1 : 0).Add(race.Hit, stake, race.Payout);
                if (options.OnRace) options.OnRace(BacktestRace{day, race, verdict, betType});
            }
            ++result.DaysChecked;
        } else {
            ++result.DaysSkipped;
        }
        // Skipped days also record the running totals, so the cumulative columns never drop back
        // to zero.
        row.CumulativeStake = result.Total.Stake;
        row.CumulativeReturn = result.Total.Return;
        result.Days.push_back(std::move(row));
    }
    // Breakdowns come out in the fixed order month, venue, race, verdict, bet type.
    for (BreakdownBuilder* b : {&byMonth, &byVenue, &byRace, &byVerdict, &byBetType}) result.Breakdowns.push_back(b->Take());
    return result;
}

// ---------------------------------------------------------------------------------------------
// Output

std::string BacktestCsv(const BacktestResult& r) {
    std::string out;
    out += "合計\n期間," + std::string(kFigureHeader) + ",対象日数,除外日数\n";
    out += IsoDateText(r.From) + "～" + IsoDateText(r.To) + "," + FigureCsvCells(r.Total) + "," + Number(r.DaysChecked) +
           "," + Number(r.DaysSkipped) + "\n";
    out += "\n日別\n日付,状態,理由,選手データ," + std::string(kFigureHeader) + ",累計投資額(円),累計回収額(円)\n";
    for (const DayRow& d : r.Days) {
        // A day skipped after its figures were counted has zero figure cells, because Values is
        // filled only for checked days. A day without racer statistics shows "なし".
        out += IsoDateText(d.Day) + "," + (d.Skipped ? "除外" : "照合") + "," + Csv(d.Reason) + "," +
               Csv(d.RacerFile.empty() ? u"なし" : d.RacerFile) + "," + FigureCsvCells(d.Values) + "," +
               Number(d.CumulativeStake) + "," + Number(d.CumulativeReturn) + "\n";
    }
    for (const Breakdown& b : r.Breakdowns) {
        out += "\n" + ToUtf8(b.Title) + "\n" + ToUtf8(b.KeyTitle) + "," + kFigureHeader + "\n";
        for (const BreakdownRow& row : b.Rows) out += Csv(row.Key) + "," + FigureCsvCells(row.Values) + "\n";
    }
    return out;
}

std::u16string BacktestSummaryText(const BacktestResult& r) {
    const Figures& t = r.Total;
    std::u16string text = FromUtf8(IsoDateText(r.From)) + u"～" + FromUtf8(IsoDateText(r.To)) + u"　照合 " +
                          IntegerText(r.DaysChecked) + u"日　除外 " + IntegerText(r.DaysSkipped) + u"日";
    // "（中断）" marks a run that Progress stopped; its figures cover only the days done.
    if (r.Stopped) text += u"（中断）";
    text += u"\n" + IntegerText(t.Races) + u"レース　的中 " + IntegerText(t.Hits) + u"（" + Percent(t.HitPercent()) +
            u"％）　最長連続不的中 " + IntegerText(t.LongestWithoutHit) + u"レース";
    // Yen amounts get thousands separators through the #,###,##0 pattern.
    text += u"\n投資額 " + FormatNumber(static_cast<double>(t.Stake), u"#,###,##0") + u"円　回収額 " +
            FormatNumber(static_cast<double>(t.Return), u"#,###,##0") + u"円　回収率 " + Percent(t.ReturnPercent()) +
            u"％　的中平均配当 " + FormatNumber(static_cast<double>(t.AveragePayout()), u"#,###,##0") + u"円";
    return text;
}

}  // namespace ap
