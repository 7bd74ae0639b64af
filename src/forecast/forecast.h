// The forecast of the current race, computed from its race card and the racer table.
//
// `ForecastRace` is a function from the card and the store to a `Forecast` value holding every
// caption, bar width, position, mark and text the main window shows; the window renders it, and the
// output runs and printing read it without rendering. Mode 1 (interactive) computes everything;
// mode 0 (forecast output) computes only the racer join, the start-timing captions, the scores and
// marks and the picks, and leaves the display-only members at their defaults.
//
// Module-level state written into the store:
// - both modes: `ForecastPicksText`, `ForecastExactaList`, `ForecastVerdict`;
// - mode 1 only: `PredictedEntry`, `FirstDashCourse`, `CourseEntryPercent` (mode 0 keeps the values
//   of the last mode-1 run for printing); a boat whose racer has no course data gets 0 there;
// - `FixedEntryMark` as the card read it.
// After a mode-1 run the caller shows the result panel with `ForecastPicksText` (`Result_Print`),
// which belongs to the window, not to this computation.
//
// No error handling of its own: an out-of-range current race raises what the card raised. A racer
// missing from the table is no failure.
#pragma once

#include <array>

#include "forecast/course_entry.h"
#include "forecast/picks.h"
#include "forecast/racer_join.h"
#include "forecast/start_development.h"
#include "forecast/total_score.h"

namespace ap {

struct RaceDayStore;
struct RaceCard;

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

// Forecasts the race of `card` (built by ShowRaceCard for the store's current race) in `mode`.
Forecast ForecastRace(RaceDayStore& store, const RaceCard& card, int mode);

}  // namespace ap
