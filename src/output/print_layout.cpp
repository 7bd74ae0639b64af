/*
 * Builds a venue's printed forecast list as text lines and feeds them to a PrintSink. PrintVenue
 * prints the heading at heading size. Then, race by race, it prints the six head lines, reads the
 * card, runs the interactive forecast, gets the result summary from the caller, and prints the
 * body built by ValuesOfRace and RaceBlockBodyLines. The table-cell builders each produce one
 * column group of row k, and PrintTableRow joins them left to right.
 */
#include "output/print_layout.h"

#include "core/text.h"
#include "core/venues.h"
#include "input/entry_file.h"
#include "input/race_day.h"
#include "forecast/forecast.h"
#include "forecast/race_card.h"
#include "output/forecast_file.h"

namespace ap {
namespace {

const std::u16string kMargin(10, u' ');
const std::u16string kDoubleRuler(83, u'=');
const std::u16string kSingleRuler(83, u'-');
constexpr char16_t kCardHeading1[] =
    u"艇 印 選手  選手  年 出 体級    全国      当地     モーター   ボート   今節成績  早";
constexpr char16_t kCardHeading2[] =
    u"番    登番   名   齢 身 重別 勝率 複率  勝率 複率  NO 複率  NO 複率  １２３４５６見";
constexpr char16_t kTableHeading[] =
    u"平均ST |               進入データ                      |進入予想|舟券予想|競走結果|";

std::u16string Blanks(int n) { return std::u16string(static_cast<size_t>(n), u' '); }
std::u16string Digit(int n) { return IntegerText(n); }
bool IsBlankText(std::u16string_view text) { return Trim(text).empty(); }

// Trimmed and right-aligned in three characters.
std::u16string Percent3(double value) {
    // Shorter texts are padded on the left to three characters; longer ones are kept whole, which
    // widens the row.
    std::u16string text = Trim(NumberText(value));
    if (text.size() < 3) text.insert(0, 3 - text.size(), u' ');
    return text;
}

std::u16string StartCell(const PrintRaceValues& v, int k) {
    return Digit(k) + u"| " + Trim(v.AverageStart[k - 1]) + u"|";
}

std::u16string EntryDataCells(const PrintRaceValues& v, int k) {
    std::u16string cells;
    // Row k belongs to boat k: for each course j from 1 to 6 it prints the share of boat k's
    // starts from course j.
    for (int j = 1; j <= 6; ++j) cells += Digit(j) + u"|" + Percent3(v.CourseEntryPercent[j - 1][k - 1]) + u"% |";
    return cells;
}

// Courses up to and including the first dash course stand inside, the others outside.
std::u16string EntryForecastCell(const PrintRaceValues& v, int k) {
    const std::u16string boat = Digit(v.PredictedEntry[k - 1]);
    // Both cells are nine characters wide; with FirstDashCourse 3, rows 1 to 3 put the boat digit
    // at column 5 and rows 4 to 6 at column 3.
    if (k <= v.FirstDashCourse) return Blanks(4) + boat + Blanks(3) + u"|";
    return Blanks(2) + boat + Blanks(5) + u"|";
}

std::u16string PicksCell(const PrintRaceValues& v, int k) {
    // Row 6 shows the last three characters of the picks text, and rows 1 to 5 the three
    // characters starting at 2, 8, 14, 20 and 26; a piece that is all blank is printed as plain
    // blanks.
    if (k == 6) {
        std::u16string verdict = Right(v.ForecastPicksText, 3);
        if (IsBlankText(verdict)) verdict = Blanks(6);
        return u" " + verdict + u" |";
    }
    std::u16string pick = Mid(v.ForecastPicksText, 2 + 6 * (k - 1), 3);
    if (IsBlankText(pick)) pick = Blanks(4);
    return Blanks(2) + pick + Blanks(2) + u"|";
}

std::u16string ResultCell(const PrintRaceValues& v, int k) {
    // Rows 1, 2, 4, 5 and 6 print summary entries 1 to 5 in turn and row 3 the payout label; an
    // empty entry prints as blanks so the column keeps its width.
    const auto& s = v.ResultSummary;
    switch (k) {
    case 1: return s[1].empty() ? Blanks(8) + u"|" : Blanks(2) + s[1] + Blanks(2) + u"|";
    case 2: return u" " + (s[2].empty() ? Blanks(6) : s[2]) + u" |";
    case 3: return u"配当    |";
    case 4:
        if (s[3].empty()) return Blanks(8) + u"|";
        if (Trim(s[3]) == u"不成立") return u" 不成立 |";
        // The payout is right-aligned by prefixing eight blanks and keeping the last seven
        // characters, so a longer text loses its left part.
        return Right(Blanks(8) + s[3], 7) + u"|";
    case 5: return s[4].empty() ? Blanks(8) + u"|" : Right(Blanks(8) + s[4], 5) + u"|";
    // Entry 5 is padded and then cut to exactly six characters after the "返" mark.
    default: return u"返" + Left(s[5] + Blanks(8), 6) + u"|";
    }
}

std::vector<std::u16string> BoatRows(const PrintRaceValues& v) {
    std::vector<std::u16string> rows;
    for (int b = 1; b <= 6; ++b)
        rows.push_back(kMargin + Digit(b) + Blanks(2) + v.Mark[b - 1] + u" " + MidFrom(v.BoatLine[b - 1], 3));
    return rows;
}

PrintRaceValues ValuesOfRace(const RaceDay& day, const RaceCard& card, const Forecast& forecast,
                             const ResultSummary& summary) {
    PrintRaceValues v;
    // Slot and race come from the card, so the header and boat lines belong to the same race the
    // forecast was run on.
    const int slot = card.slot, race = card.race;
    v.RaceHeaderLine = day.RaceHeaderLine(slot, race);
    for (int b = 1; b <= 6; ++b) {
        v.BoatLine[b - 1] = day.BoatLine(slot, race, b);
        v.Mark[b - 1] = forecast.Scores.Ninki[b - 1];
        v.AverageStart[b - 1] = forecast.Racers[b - 1].A_Start;
    }
    for (int j = 1; j <= 6; ++j)
        for (int k = 1; k <= 6; ++k) v.CourseEntryPercent[j - 1][k - 1] = forecast.CourseEntryPercent[j - 1][k - 1];
    for (int k = 1; k <= 6; ++k) v.PredictedEntry[k - 1] = forecast.Entry.PredictedEntry[k - 1];
    v.FirstDashCourse = forecast.Entry.FirstDashCourse;
    v.ForecastPicksText = forecast.Picks.ForecastPicksText;
    v.ResultSummary = summary;
    return v;
}

void PrintLines(PrintSink& sink, const std::vector<std::u16string>& lines) {
    for (const std::u16string& line : lines) sink.PrintLine(line);
}

}  // namespace

std::vector<std::u16string> PrintHeadingLines(std::u16string_view version, std::u16string_view jyo,
                                              std::u16string_view title, std::u16string_view hizuke) {
    return {u"  ***** 競艇予想ソフトAquaprognosis Ver. " + std::u16string(version) + u"予想一覧 *****",
            u"  " + std::u16string(jyo) + u"競艇場　　　　" + std::u16string(title),
            u"  " + std::u16string(hizuke), u""};
}

std::vector<std::u16string> RaceBlockHeadLines(std::u16string_view raceHeaderLine) {
    return {kMargin + kDoubleRuler, kMargin + std::u16string(raceHeaderLine), kMargin + kSingleRuler,
            kMargin + kCardHeading1, kMargin + kCardHeading2, kMargin + kSingleRuler};
}

std::u16string PrintTableRow(const PrintRaceValues& values, int k) {
    return StartCell(values, k) + EntryDataCells(values, k) + EntryForecastCell(values, k) + PicksCell(values, k) +
           ResultCell(values, k);
}

std::vector<std::u16string> RaceBlockBodyLines(const PrintRaceValues& values) {
    std::vector<std::u16string> lines = BoatRows(values);
    lines.push_back(kMargin + kDoubleRuler);
    lines.push_back(kMargin + kTableHeading);
    lines.push_back(kMargin + kSingleRuler);
    for (int k = 1; k <= 6; ++k) lines.push_back(kMargin + PrintTableRow(values, k));
    lines.push_back(kMargin + kDoubleRuler);
    lines.push_back(u"");
    return lines;
}

int PrintRaceCount(const RaceDay& day, int slot) {
    int n = 0;
    while (n < kPrintMaxRaces && day.RaceExists(slot, n + 1)) ++n;
    return n;
}

int PrintVenue(const ForecastSource& source, int slot, PlatformServices& platform, PrintSink& sink,
               const ShowRaceResult& showResult) {
    const RaceDay& day = source.Day;
    // A blank line comes first, then the heading at 16 points, with the size switched back to 10
    // points for the race blocks.
    sink.PrintLine(u" ");
    sink.SetFontSize(kPrintHeadingPoints);
    PrintLines(sink, PrintHeadingLines(source.Version, VenueName(VenueNumberOfSlot(day, slot)),
                                       Trim(day.VenueTitleLine(slot)), Left(day.VenueDateLine(slot), 44)));
    sink.SetFontSize(kPrintBlockPoints);

    const int races = PrintRaceCount(day, slot);
    for (int race = 1; race <= races; ++race) {
        PrintLines(sink, RaceBlockHeadLines(day.RaceHeaderLine(slot, race)));

        const RaceCard card = ReadRaceCard(day, source.Racers, {slot, race});
        const Forecast forecast = ForecastRace(source.Racers, card, kForecastInteractive);
        ResultSummary summary{};
        // Without showResult every entry stays empty and the result column prints as blanks.
        if (showResult) summary = showResult(card, forecast);
        // Events are processed once per race after the forecast and result, and again after each
        // of the six table rows below.
        platform.ProcessEvents();
        // Entry 2 is never filled by the result panel; the print keeps its six blanks.
        if (summary[2].empty()) summary[2] = std::u16string(6, u' ');

        const std::vector<std::u16string> body = RaceBlockBodyLines(ValuesOfRace(day, card, forecast, summary));
        constexpr size_t kFirstTableRow = 9;  // after the six boat rows, the ruler, heading and ruler
        for (size_t i = 0; i < body.size(); ++i) {
            sink.PrintLine(body[i]);
            if (i >= kFirstTableRow && i < kFirstTableRow + 6) platform.ProcessEvents();
        }
        // No page after the last race: 12 races fill four pages, not five.
        if (race % kPrintRacesPerPage == 0 && race < races) sink.NewPage();
    }
    return races;
}

}  // namespace ap
