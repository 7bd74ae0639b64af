// The forecast of one race, computed from its race card and the racer table.
//
// `ForecastRace` is a function from the card and the racer table to a `Forecast` value holding
// every caption, bar width, position, mark and text the main window shows; it changes nothing. The
// window renders it, and the forecast files, printing and the card read it without rendering.
// Mode 1 (interactive) computes everything; mode 0 (forecast output) computes only the racer join,
// the start-timing captions, the scores and marks and the picks, and leaves the display-only
// members at their defaults. A boat whose racer has no course data gets 0 course shares.
// After a mode-1 run the window shows the result panel with the picks text (`Result_Print`), which
// belongs to the window, not to this computation.
//
// No error handling of its own: a race outside the race day raises what the card raised. A racer
// missing from the table is no failure.
#pragma once

#include <array>
#include <span>

#include "forecast/course_entry.h"
#include "forecast/picks.h"
#include "forecast/racer_join.h"
#include "forecast/start_development.h"
#include "forecast/total_score.h"

namespace ap {

class RaceDay;
struct RacerRecord;
struct RaceCard;
struct RaceRef;

inline constexpr int kForecastOutput = 0;
inline constexpr int kForecastInteractive = 1;

struct Forecast {
    int Mode = kForecastOutput;

    // Racer join and the start-timing panel (both modes), element b-1 for boat b.
    std::array<RacerJoin, 6> Racers{};

    // Mode 1 only from here to the development picture.
    std::array<RateBars, 6> Bars{};  // motor and boat bars, element b-1

    // Course-entry forecast.
    bool FixedEntry = false;                                   // "進入固定"
    std::array<CourseShares, 6> Shares{};                      // element b-1
    std::array<std::array<ShareSegment, 6>, 6> Coce{};         // Coce[b-1][r-1]: row of boat b
    std::array<std::array<int, 6>, 6> CourseEntryPercent{};    // [k-1][b-1], 0 without data
    std::array<double, 6> AverageCourse{};                     // element b-1
    std::array<int, 6> EntryScore{};                           // element b-1, before sorting
    EntryPrediction Entry{};                                   // PredictedEntry, FirstDashCourse, split
    EntryFormation Formation{};                                   // Fune1 left, Fune1..3 top edges

    // Start and development pictures and the tactics.
    StartDevelopment Development{};

    // Total score and marks (both modes).
    ScoreTable Scores{};

    // Verdict and bet picks (both modes).
    BetPicks Picks{};
};

// Forecasts the race of `card` (built by ReadRaceCard from the same racer table) in `mode`.
Forecast ForecastRace(std::span<const RacerRecord> racers, const RaceCard& card, int mode);
// Reads the card of race `at` and forecasts it in `mode`.
Forecast ForecastRace(const RaceDay& day, std::span<const RacerRecord> racers, RaceRef at, int mode);

}  // namespace ap
