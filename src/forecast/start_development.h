// The start picture ("ＳＴＡＲＴ予想") and the development picture with the tactic of every course
// ("展開予想"). Display only: nothing here feeds the score or the picks.
//
// Each boat's start is placed by its racer's start timing from the course predicted for that boat
// (the course p with PredictedEntry(p) = b), so a boat predicted to leave its own course is placed
// by its record from the course it is expected to take.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "forecast/course_entry.h"
#include "forecast/racer_join.h"

namespace ap {

struct StartDevelopment {
    std::array<double, 6> Fune2Left{};          // start picture, element b-1 for boat b
    std::array<double, 6> Fune3Left{};          // development picture, element b-1 for boat b
    std::array<std::u16string, 6> Comment{};    // tactic of course p, element p-1
};

inline constexpr double kStartLineRight = 2160;
inline constexpr double kStartStep = 168;        // twips per tenth of a second
inline constexpr double kNoStartDataTenths = 4;  // a start of 0.4 s when nothing is known
inline constexpr double kDashGroupLead = 50;     // the outer boats' run-up

// The course predicted for boat b (1..6); 0 when the entry names no such boat.
int PredictedCourseOf(const EntryPrediction& prediction, int boat);
// 2160 - 168 x, x = integer part of (course start in hundredths + overall start in seconds / 2),
// divided by 10, and 4 when that is 0.
double StartLeft(std::u16string_view courseStartDigits, std::u16string_view aStartCaption);
// "差し" for d < 10, "自在" for 10 <= d < 30, "捲り" for d >= 30: how far this boat runs ahead of
// the boat inside it.
std::u16string TacticOf(double d);
// Both pictures and the tactics along the predicted entry.
StartDevelopment DrawStartAndDevelopment(const EntryPrediction& prediction,
                                         const std::array<RacerJoin, 6>& racers,
                                         const std::array<std::u16string, 6>& motorRates);

}  // namespace ap
