// The check of a saved own-format forecast file ("AP" + date) against the results file of the
// same day: both files are walked venue by venue and race by race in step, every race's picks are
// compared with its winning combinations, and a report ("AR" + date) is written with the winning
// combination, payout, popularity, hit mark and refunded boats of each race and the totals.
//
// `CheckForecast` is the walk itself on lines in memory; it raises AppError 62 when either file
// ends early or a venue of the forecast file that holds races is not found forward in the results
// file, and leaves the report as far as it got. A venue block without races that the results file
// lacks is copied (begin, venue and title lines) and passed over. A void race buys no tickets.
// The whole command of the check dialog (`RunForecastCheck`: the messages, the extraction of an
// archived results file, the report-name chooser, the report written as the check goes into a
// temporary file that a rename puts in its place, and the question whether to show it) is the
// race-day floor's (raceday/check_command.h).
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace ap {

struct ResultsFile;
struct PairLine;
class AtomicFileWriter;

inline constexpr char16_t kCheckChooseFileFirst[] = u"ファイルを選択した後、照合開始ボタンを押下してください。";
inline constexpr char16_t kCheckNotForecastFile[] = u"ファイルはAP予想結果ファイルではありません。";
inline constexpr char16_t kCheckDoneQuestion[] = u"ファイル出力完了。\r出力したファイルを表示しますか？";
inline constexpr char16_t kCheckNotFinishedLine[] =
    u"全レース終了後、競走結果ファイルをダウンロードの後、再度照合してください。";
inline constexpr char16_t kCheckCancelledTail[] = u"    レース中止";
inline constexpr char16_t kCheckRaceVoidTail[] = u"              レース不成立 ";
inline constexpr char16_t kCheckPairBetsVoidTail[] = u"           不成立";
inline constexpr char16_t kCheckHitMark[] = u"  ○";
inline constexpr char16_t kCheckDeadHeatTail[] = u"  同着";

// Totals of one check; every check starts at zero.
struct CheckTotals {
    int Races = 0;               // races whose payouts were evaluated
    int Hits = 0;
    long long PayoutTotal = 0;   // yen, one payout per hit race
    long long Tickets = 0;       // 100-yen tickets bought, less refunds
};

// One race line of the forecast file as the check judged it: what it added to the totals.
struct CheckedRace {
    enum class Outcome {
        Counted,       // its payouts were evaluated (one of the races of the totals)
        RaceVoid,      // レース不成立: every ticket refunded
        PairBetsVoid,  // the two-boat bets void
        Cancelled,     // no section in the results file (レース中止)
    };
    int Venue = 0;
    int Race = 0;
    std::u16string ForecastLine;
    Outcome Ended = Outcome::Counted;
    bool Exacta = false;
    bool Hit = false;
    long long Tickets = 0;  // added to the totals' tickets
    long long Payout = 0;   // added to the totals' payout (a hit's payout)
};

struct CheckReport {
    std::vector<std::u16string> Lines;   // the report's lines, unless they go to `Out`
    CheckTotals Totals;
    std::vector<CheckedRace> Races;      // every race line of the forecast file, in file order (with `KeepRaces`)
    std::vector<int> UnfinishedVenues;   // venues with races in the forecast whose results are not all in
    // A report written as the check goes (its bytes: code page 932, CR LF) instead of kept in
    // `Lines`, and without `Races`: the check's command holds neither, as a report may be many
    // times the size of the files checked.
    AtomicFileWriter* Out = nullptr;
    bool KeepRaces = true;
    std::size_t LinesAdded = 0;

    void Add(std::u16string_view line);
};

// What a forecast race line bets: "連単" or "連複" at characters 6-7, else by the race number at
// characters 1-2 ("連複" up to race 3, "連単" from race 4).
bool IsExactaForecast(std::u16string_view forecastLine);

// The tickets a forecast line buys for one race: one per pick up to the first pick without a
// first boat, exacta picks 1 and 2 counting two (both orders); a pick naming a refunded boat is
// taken off whole (two for exacta picks 1 and 2, one otherwise).
long long TicketsOfRace(std::u16string_view forecastLine, bool exacta, std::u16string_view refundedBoats);

// The evaluation of one race's payout lines against a forecast race line.
struct RaceCheck {
    // 0 no hit; 1 hit; 2 a dead heat in the forecast's bet type and no hit; 3 a dead heat and a hit.
    int HitState = 0;
    bool Hit() const { return HitState == 1 || HitState == 3; }
    bool HasPayoutLine = false;   // a payout line of the forecast's bet type was there
    std::u16string Combination;   // the combination shown: the one hit, else the last of the type
    std::u16string Payout;        // its payout text
    std::u16string Popularity;
    std::u16string DeadHeatNote;  // " " + the other combination + " " + its payout + "  同着"
};
RaceCheck EvaluateRace(std::u16string_view forecastLine, const std::vector<PairLine>& pairs);

// The report line of an evaluated race; `refundedBoats` are the boat digits in finishing order.
std::u16string CheckReportLine(std::u16string_view forecastLine, const RaceCheck& race,
                               std::u16string_view refundedBoats);

// The six closing lines with the totals; 0 for a rate or average with nothing to divide by.
std::vector<std::u16string> CheckSummaryLines(const CheckTotals& totals);

// Walks both files from their first lines and appends to `report` as it goes.
void CheckForecast(ResultsFile& forecast, ResultsFile& results, CheckReport& report);

// "AR" + the results file name from its second character up to its first "." + "txt".
std::u16string CheckReportName(std::u16string_view resultsName);

// The chooser filters of "参照" and of the report name.
std::vector<FileFilter> ForecastFileFilters();
std::vector<FileFilter> CheckReportFilters();

struct CheckOutcome {
    enum class End { Refused, Cancelled, Failed, Written };
    End Ended = End::Refused;
    std::u16string ReportPath;  // the report written (also after a failure, as far as it got)
    bool ShowReport = false;    // the user asked to see the report
};

// Where a check finds its results file and where its report goes, when not by the windows' way.
struct CheckTargets {
    // The folder the results file is looked for in; the forecast file's folder when empty.
    std::u16string ResultsFolder{};
    // When set, the report goes into this file, named `ReportPath`, and the caller commits it
    // once the check is complete (a failed check's is left to be dropped).
    AtomicFileWriter* Report = nullptr;
    std::u16string ReportPath{};
};

// The failure message of a check that raised `e`: the not-found message with `resultsName`, the
// format message, or the unexpected-error message of the check.
std::u16string CheckFailureText(const std::exception& e, std::u16string_view resultsName);

}  // namespace ap
