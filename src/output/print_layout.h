// The printed forecasts of a venue as lines of text: a heading, then one block of 23 lines per
// race (race card, forecast table, result), three races to a page. The layout counts on a
// fixed-pitch font in which a full-width character takes exactly two half-width columns.
//
// The line builders are pure functions of the values of one race. `PrintVenue` prints one venue
// slot of a race day: for each race it reads the card, runs the full forecast and asks the caller
// for the race's result summary (the result panel's, empty without one), then hands the lines to a
// `PrintSink`. It prints only the races that exist and changes nothing of what it is given. Errors
// of the card or the sink propagate to the caller.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace ap {

struct RaceCard;
struct Forecast;
struct ForecastSource;
class RaceDay;

inline constexpr char16_t kPrintDoneMessage[] = u"印刷完了";
inline constexpr char16_t kPrinterErrorText[] = u"プリンタ関連でエラーが発生しました。";
inline constexpr int kPrintHeadingPoints = 16;
inline constexpr int kPrintBlockPoints = 10;
inline constexpr int kPrintRacesPerPage = 3;
inline constexpr int kPrintMaxRaces = 12;

// Everything a race block prints, read after the race's card, full forecast and result.
struct PrintRaceValues {
    std::u16string RaceHeaderLine{};
    std::array<std::u16string, 6> BoatLine{};      // element b-1 for boat b
    std::array<std::u16string, 6> Mark{};          // "◎" … "×" or two blanks
    std::array<std::u16string, 6> AverageStart{};  // " 0.17"
    // CourseEntryPercent[j-1][k-1]: share of starts of boat k from course j.
    std::array<std::array<double, 6>, 6> CourseEntryPercent{};
    std::array<int, 6> PredictedEntry{};  // boat predicted for course k, element k-1
    double FirstDashCourse = 0;
    std::u16string ForecastPicksText{};
    std::array<std::u16string, 10> ResultSummary{};  // entries 1..5 are printed
};

// The four heading lines (printed at 16 points).
std::vector<std::u16string> PrintHeadingLines(std::u16string_view version, std::u16string_view jyo,
                                              std::u16string_view title, std::u16string_view hizuke);
// Lines 1-6 of a race block: rulers, the race header line as stored, the column headings.
std::vector<std::u16string> RaceBlockHeadLines(std::u16string_view raceHeaderLine);
// Lines 7-23: boat rows, the forecast table and the closing empty line.
std::vector<std::u16string> RaceBlockBodyLines(const PrintRaceValues& values);
// Table row k (1..6) without its margin.
std::u16string PrintTableRow(const PrintRaceValues& values, int k);

// Races printed for a venue slot: 1, 2, … up to the first race that does not exist, at most 12.
int PrintRaceCount(const RaceDay& day, int slot);

// Where printed lines go: the printer in the program, a recorder in tests.
class PrintSink {
public:
    virtual ~PrintSink() = default;
    virtual void SetFontSize(int points) = 0;
    virtual void PrintLine(std::u16string_view line) = 0;
    virtual void NewPage() = 0;
};

// The result summary of a race (entries 1..9, as `ResultPanel::Summary`).
using ResultSummary = std::array<std::u16string, 10>;

// Shows the result of the race just forecast (the result panel) and returns its summary.
using ShowRaceResult = std::function<ResultSummary(const RaceCard& card, const Forecast& forecast)>;

// Prints the heading and every race of venue slot `slot` of `source.Day`; returns the number of
// races printed. Pending events run after each race's computation and table row.
int PrintVenue(const ForecastSource& source, int slot, PlatformServices& platform, PrintSink& sink,
               const ShowRaceResult& showResult = {});

}  // namespace ap
