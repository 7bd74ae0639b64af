// The join of each boat with its racer's statistics record, the start-timing panel
// ("平均スタートタイミング") and the motor and boat bars ("モーター／ボート複勝率").
//
// The forecast takes the FIRST record with the boat's registration number (the race card shows the
// last one). A racer who is not in the table is no failure: the boat keeps " 0.00", a full start
// bar and no course or career data, so every number read from them is 0.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace ap {

struct RacerRecord;

// Everything the forecast takes from one boat's racer record, and the start-timing bar built
// from it. Positions and widths are twips.
struct RacerJoin {
    bool Found = false;
    int Slot = 0;                              // 1-based slot of RacerTable, 0 when not found
    std::u16string A_Start = u" 0.00";         // average start timing caption, seconds
    double A_STBar = 1815;                     // width of the start-timing bar
    std::array<int, 6> CourseStarts{};         // starts from course k (element k-1)
    std::array<std::u16string, 6> CourseAverageStartDigits{};  // hundredths as stored, per course
    double AbilityIndex = 0;                   // current ability index x100, as stored (5230 = 52.30)
    int Starts = 0;                            // starts of the period (出走回数), 0 when not found

    // The start timing is the racer's own: a record with at least one start. A rookie's record
    // (no starts) holds 0.00, which is no start at all; the forecast still counts it as read.
    bool HasStartRecord() const { return Found && Starts > 0; }
};

// Motor and boat bars of one boat row. The boat bar continues the motor bar on the same row: its
// left edge is the motor bar's left edge plus `MoterWidth`.
// The width of a bar of rate 0: every bar starts from it, so a bar of this width stands for no rate.
inline constexpr double kRateBarBase = 500;

struct RateBars {
    double MoterWidth = 500;
    std::u16string MoterCaption{};
    double BoratWidth = 500;
    std::u16string BoratCaption{};
};

inline constexpr double kStartBarFull = 1815;

// " 0." followed by the last two of the record's three start-timing digits ("017" -> " 0.17").
std::u16string StartTimingCaption(std::u16string_view digits);
// 1815 - 2 x (100 s)^2 with the deduction clamped to 0..1815: a faster start gives a longer bar.
double StartBarWidth(std::u16string_view aStartCaption);
// Joins the boat whose registration number is `number` with the first matching record.
RacerJoin JoinRacer(std::span<const RacerRecord> racers, std::u16string_view number);

// 10 x rate + 500 twips, captioned with the rate as "#0.00" and "%". A blank rate reads 0.
double RateBarWidth(std::u16string_view rate);
std::u16string RateBarCaption(std::u16string_view rate);
RateBars MotorAndBoatBars(std::u16string_view motorRate, std::u16string_view boatRate);

}  // namespace ap
