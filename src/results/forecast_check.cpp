#include "results/forecast_check.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <optional>

#include "core/bet_type.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "input/archive.h"
#include "input/race_day.h"
#include "results/result_panel.h"
#include "results/results_file.h"
#include "results/results_location.h"

namespace ap {

namespace {

// The picks text of a forecast race line starts at character 10.
constexpr int kPicksColumn = 10;
constexpr int kPicks = 5;

Pick ForecastPick(std::u16string_view forecastLine, int k) { return PickOf(MidFrom(forecastLine, kPicksColumn), k); }

// A race line whose last character is a blank is lengthened so the columns after it line up.
std::u16string Lengthened(std::u16string_view line) {
    std::u16string out(line);
    if (!out.empty() && out.back() == u' ') out += u"       ";
    return out;
}

std::u16string RightAlignedIn(std::u16string_view text, size_t width) {
    if (text.size() >= width) return std::u16string(text.substr(text.size() - width));
    return std::u16string(width - text.size(), u' ') + std::u16string(text);
}

bool Names(std::u16string_view boats, const std::u16string& boat) {
    return !boat.empty() && boats.find(boat) != std::u16string_view::npos;
}

// Which bet a pair line pays: a line without a bet type continues the last named one.
PairKind PaidKind(const PairLine& p, PairKind lastNamed) {
    if (p.Kind == PairKind::Continuation) return lastNamed;
    return p.Kind;
}

// A named bet type that a continuation line can continue (today's 拡連複, ３連単 and ３連複 too, so
// their continuation lines are never taken for a dead heat of an exacta or quinella).
bool IsNamed(PairKind kind) { return kind != PairKind::Continuation && kind != PairKind::Other; }

// A venue block of the forecast file without races: the venue and title lines stand right
// before its end line (a venue whose entry data was not published yet).
bool NextVenueBlockIsEmpty(const ResultsFile& forecast) {
    const std::size_t end = forecast.Next + 2;
    return end < forecast.Lines.size() && IsVenueEndLine(forecast.Lines[end]);
}

// Whether the venue that `start` begins has its block in the results file from the current line
// on. A start line that is no venue's begin line is read on to as any other (a damaged file then
// ends with the format message).
bool HasVenueForward(const ResultsFile& results, const std::u16string& start) {
    const int venue = static_cast<int>(ReadInteger(Left(start, 2)));
    if (venue < 0 || start != VenueBeginLine(venue)) return true;
    return VenueBeginIndex(results, venue, results.Next == 0 ? 0 : results.Next - 1).has_value();
}

}  // namespace

bool IsExactaForecast(std::u16string_view forecastLine) {
    const std::u16string betType = Mid(forecastLine, 6, 2);
    if (betType == kBetExacta) return true;
    if (betType == kBetQuinella) return false;
    return BetTypeOfRace(u"", static_cast<int>(ReadNumber(Mid(forecastLine, 1, 2)))) == kBetExacta;
}

long long TicketsOfRace(std::u16string_view forecastLine, bool exacta, std::u16string_view refundedBoats) {
    long long picks = 0;
    while (picks < kPicks && ReadNumber(ForecastPick(forecastLine, static_cast<int>(picks)).First) != 0) ++picks;
    long long tickets = picks + (exacta ? std::min<long long>(picks, 2) : 0);
    for (int k = 0; k < kPicks; ++k) {
        const Pick p = ForecastPick(forecastLine, k);
        if (Names(refundedBoats, p.First) || Names(refundedBoats, p.Second)) tickets -= exacta && k < 2 ? 2 : 1;
    }
    return tickets;
}

RaceCheck EvaluateRace(std::u16string_view forecastLine, const std::vector<PairLine>& pairs) {
    const bool exacta = IsExactaForecast(forecastLine);
    const PairKind forecastKind = exacta ? PairKind::Exacta : PairKind::Quinella;
    const std::u16string picks = MidFrom(forecastLine, kPicksColumn);

    // Every winning combination of the forecast's bet type counts, a dead heat's included.
    std::vector<const PairLine*> ofKind;
    const PairLine* hit = nullptr;
    const PairLine* lastTwoBoatLine = nullptr;
    PairKind lastNamed = PairKind::Other;
    for (const PairLine& p : pairs) {
        const PairKind kind = PaidKind(p, lastNamed);
        if (IsNamed(p.Kind)) lastNamed = p.Kind;
        // Today's wide, trifecta and trio lines are no bet of the forecast.
        if (p.Layout == ResultsLayout::Today && kind != PairKind::Exacta && kind != PairKind::Quinella) continue;
        lastTwoBoatLine = &p;
        if (kind != forecastKind) continue;
        ofKind.push_back(&p);
        // A special payout pays every ticket back its amount: it is never a hit.
        if (p.Special) continue;
        const bool matches = exacta ? ExactaHit(picks, p.Combination) : QuinellaHit(picks, p.Combination);
        if (matches && !hit) hit = &p;
    }

    RaceCheck race;
    race.HasPayoutLine = !ofKind.empty();
    const PairLine* shown = hit;
    if (!shown && !ofKind.empty()) shown = ofKind.back();
    // A quinella forecast without a quinella line shows the last line read; an exacta forecast
    // without an exacta line shows nothing rather than another race's values.
    if (!shown && !exacta) shown = lastTwoBoatLine;
    if (shown) {
        race.Combination = shown->Special ? std::u16string(u"特払い") : std::u16string(shown->Combination);
        race.Payout = shown->PayoutText();
        race.Popularity = shown->Popularity;
    }
    const bool deadHeat = ofKind.size() >= 2;
    if (deadHeat) {
        const PairLine* other = ofKind.front() == shown ? ofKind[1] : ofKind.front();
        race.DeadHeatNote = u" " + std::u16string(other->Combination) + u" " + other->PayoutText() + kCheckDeadHeatTail;
    }
    race.HitState = (deadHeat ? 2 : 0) + (hit ? 1 : 0);
    return race;
}

std::u16string CheckReportLine(std::u16string_view forecastLine, const RaceCheck& race,
                               std::u16string_view refundedBoats) {
    std::u16string line = Lengthened(forecastLine);
    line += race.Hit() ? kCheckHitMark : u"    ";
    line += race.Combination;
    line += u" ";
    line += RightAlignedIn(race.Payout, 6);
    line += race.DeadHeatNote;
    line += u"  ";
    line += race.Popularity.size() >= 2 ? race.Popularity : RightAlignedIn(race.Popularity, 2);
    line += u"番人気";
    if (!refundedBoats.empty()) {
        line += u" 返還";
        for (char16_t boat : refundedBoats) line += std::u16string(u" ") + boat;
    }
    return line;
}

std::vector<std::u16string> CheckSummaryLines(const CheckTotals& t) {
    const long long hitRate = t.Races > 0 ? 100LL * t.Hits / t.Races : 0;
    const long long average = t.Hits > 0 ? t.PayoutTotal / t.Hits : 0;
    const long long stake = 100 * t.Tickets;
    const long long returnRate = stake > 0 ? 100 * t.PayoutTotal / stake : 0;
    return {
        u"******************  最終成績  ******************",
        u"－内容については主催者発行のものと照合して下さい－",
        NumberText(t.Races) + u"戦　" + NumberText(t.Hits) + u"勝　勝率" + NumberText(static_cast<double>(hitRate)) + u"％",
        u"投資額　" + FormatNumber(static_cast<double>(stake), u"###,###,##0") + u"円",
        u"回収額　" + FormatNumber(static_cast<double>(t.PayoutTotal), u"###,###,##0") + u"円　勝舟券平均" +
            NumberText(static_cast<double>(average)) + u"円",
        u"回収率　約" + NumberText(static_cast<double>(returnRate)) + u"％",
    };
}

void CheckReport::Add(std::u16string_view line) {
    ++LinesAdded;
    if (!Out) {
        Lines.emplace_back(line);
        return;
    }
    Out->Write(EncodeCp932Lenient(line));
    Out->Write("\r\n");
}

void CheckForecast(ResultsFile& forecast, ResultsFile& results, CheckReport& report) {
    CheckTotals& totals = report.Totals;
    report.Add(ReadLineView(forecast));
    SkipLines(results, 2);

    while (forecast.Next < forecast.Lines.size()) {
        // Venues are paired on their start lines; the results file is only ever read forward.
        const std::u16string start = ReadLine(forecast);
        report.Add(start);
        // A venue without published data is often missing from the results file: its empty
        // block is passed over instead of ending the check.
        if (NextVenueBlockIsEmpty(forecast) && !HasVenueForward(results, start)) {
            report.Add(ReadLineView(forecast));  // venue line
            report.Add(ReadLineView(forecast));  // title line
            ReadLine(forecast);                          // end line
            continue;
        }
        while (CurrentLine(results) != start) ReadLine(results);
        report.Add(ReadLineView(forecast));  // venue line
        report.Add(ReadLineView(forecast));  // title line

        const int venue = static_cast<int>(ReadInteger(Left(start, 2)));
        if (ReadLine(results).empty()) {  // line 1: the venue's races are not all finished
            report.Add(kCheckNotFinishedLine);
            report.Add(u"");
            bool hadRaces = false;
            while (Right(ReadLine(forecast), 3) != u"END") hadRaces = true;
            if (hadRaces) report.UnfinishedVenues.push_back(venue);
            ReadLine(results);
            continue;
        }
        SkipLines(results, kFirstRaceLine - 1 - kVenueStatusLine);  // lines 2 to 26
        ReadLine(forecast);                                          // race 1
        // Each race is found by its header from line 27 on (today's summary table can push race
        // 1 to line 28); a cancelled meeting ends with its end line as line 27, and a race that
        // has no section before the venue's end was not run.
        ReadLine(results);
        const std::size_t racesFrom = results.Next - 1;
        const ResultsLayout layout = VenueLayoutAt(results, racesFrom);
        std::size_t searchFrom = racesFrom;  // races mostly come in order: search on from the last one
        int racesOfVenue = 0;

        while (!IsVenueEndLine(CurrentLine(forecast))) {
            const std::u16string line = CurrentLine(forecast);
            const int raceNumber = static_cast<int>(ReadInteger(Mid(line, 1, 2)));
            // A line without a race number, or more race lines than a venue block of the entry
            // file can hold, is no forecast file's: it ends the check as a format fault instead
            // of a report line for every line of a damaged file.
            if (raceNumber < 1 || raceNumber >= kMaxRaces || ++racesOfVenue >= kMaxRaces) throw AppError(kReadPastEnd);
            CheckedRace scratch;
            CheckedRace& checked = report.KeepRaces ? report.Races.emplace_back() : scratch;
            checked.Venue = venue;
            checked.Race = raceNumber;
            checked.ForecastLine = line;
            checked.Exacta = IsExactaForecast(line);
            std::optional<std::size_t> header = RaceHeaderIndex(results, searchFrom, raceNumber);
            if (!header && searchFrom != racesFrom) header = RaceHeaderIndex(results, racesFrom, raceNumber);
            if (!header) {
                checked.Ended = CheckedRace::Outcome::Cancelled;
                report.Add(Lengthened(line) + kCheckCancelledTail);
                ReadLine(forecast);
                continue;
            }
            results.Next = *header + 1;
            searchFrom = *header + 1;
            const RaceSection section = ReadRaceSection(results, layout);
            std::u16string refunded;
            for (const FinishLine& f : section.Finishers)
                if (f.Refunded()) refunded += f.Boat;
            if (section.RaceVoid) {
                checked.Ended = CheckedRace::Outcome::RaceVoid;
                const bool special = EndsWith(Trim(line), u"特報");
                report.Add((special ? line : line + u"     ") + kCheckRaceVoidTail);
                ReadLine(forecast);
                // Every ticket of a void race is refunded: the race neither buys nor returns any.
                continue;
            }
            const bool exacta = checked.Exacta;
            // Today's void ２連複 line alone voids a quinella forecast only.
            const bool quinellaVoid =
                !exacta && std::any_of(section.Pairs.begin(), section.Pairs.end(), [](const PairLine& p) {
                    return p.Kind == PairKind::Quinella && p.Void;
                });
            if (section.PairBetsVoid || quinellaVoid) {
                checked.Ended = CheckedRace::Outcome::PairBetsVoid;
                report.Add(line + kCheckPairBetsVoidTail);
                ReadLine(forecast);
                continue;
            }

            const RaceCheck race = EvaluateRace(line, section.Pairs);
            ++totals.Races;
            if (race.HasPayoutLine) checked.Tickets = TicketsOfRace(line, exacta, refunded);
            totals.Tickets += checked.Tickets;
            if (race.Hit()) {
                checked.Hit = true;
                checked.Payout = ReadInteger(race.Payout);
                ++totals.Hits;
                totals.PayoutTotal += checked.Payout;
            }
            report.Add(CheckReportLine(line, race, refunded));
            ReadLine(forecast);
        }
        // The next venue is searched for from this venue's end on.
        results.Next = std::max(VenueEndIndex(results, racesFrom), racesFrom + 1);
    }
    for (const std::u16string& l : CheckSummaryLines(totals)) report.Add(l);
}

std::u16string CheckReportName(std::u16string_view resultsName) {
    return u"AR" + NameUpToFirstDot(MidFrom(resultsName, 2)) + u"txt";
}

std::vector<FileFilter> ForecastFileFilters() {
    return {{u"AP予想結果ﾌｧｲﾙ(AP*.TXT)", u"AP*.txt"}, {u"ﾃｷｽﾄﾌｧｲﾙ(*.TXT)", u"*.txt"}, {u"全てのﾌｧｲﾙ(*.*)", u"*.*"}};
}

std::vector<FileFilter> CheckReportFilters() {
    return {{u"ﾃｷｽﾄﾌｧｲﾙ(*.TXT)", u"*.txt"}, {u"全てのﾌｧｲﾙ(*.*)", u"*.*"}};
}

std::u16string CheckFailureText(const std::exception& e, std::u16string_view resultsName) {
    if (std::optional<std::u16string> known = ResultsReadFailureMessage(e, resultsName)) return *known;
    return FailureMessageOf(kUnexpectedError, kMarkerForm5Command3, e);
}

}  // namespace ap
