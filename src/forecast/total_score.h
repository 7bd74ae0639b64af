// The total score of every boat, the ranking and the forecast marks, with the table of the tab
// "舟券予想" (mark, name, ability, motor, start timing, total per boat).
//
// The score is summed in double precision in one fixed order and floored; the order matters for
// totals that land next to a whole number.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ap {

// The inputs of one boat's score, as read from its captions and record.
struct ScoreInputs {
    double A = 0;   // ability index x100 (0 when the racer is not found)
    double NW = 0;  // national win rate
    double N2 = 0;  // national top-two rate, percent
    double LW = 0;  // win rate at this venue
    double L2 = 0;  // top-two rate at this venue, percent
    double S = 0;   // average start timing in seconds as shown (0 when not found)
    double M = 0;   // motor top-two rate, percent
};

// One row of the table, element b-1 of each caption array.
struct ScoreTable {
    std::array<std::u16string, 6> Ninki{};   // forecast mark
    std::array<std::u16string, 6> Y_Name{};  // the race card's name caption
    std::array<std::u16string, 6> Pow{};     // A / 100 with a leading blank
    std::array<std::u16string, 6> Mt{};      // integer part of M, no leading blank; 25 for 0
    std::array<std::u16string, 6> St{};      // 100 - 100 S with a leading blank
    std::array<std::u16string, 6> Total{};   // the boat's total, no leading blank
    std::array<double, 6> TotalScoreOfBoat{};  // in boat order
    std::array<double, 6> TotalScore{};        // by rank, largest first
    std::array<int, 6> RankBoat{};             // boat at rank r (element r-1)
};

inline constexpr double kNoStartTiming = 0.9;

// Marks by rank 1..6: "◎" "○" "▲" "△" "×" and two blanks.
std::u16string MarkOfRank(int rank);
ScoreInputs ReadScoreInputs(double abilityIndex, std::u16string_view zWin, std::u16string_view zFuku,
                            std::u16string_view tWin, std::u16string_view tFuku,
                            std::u16string_view aStart, std::u16string_view mFuku);
double TotalScoreOf(const ScoreInputs& in);
std::u16string PowCaption(const ScoreInputs& in);
std::u16string MtCaption(const ScoreInputs& in);
std::u16string StCaption(const ScoreInputs& in);
// Ranks the boats by total, largest first; equal totals keep the lower boat number ahead. Fills
// TotalScore, RankBoat and Ninki of `table` from its TotalScoreOfBoat.
void RankBoats(ScoreTable& table);

}  // namespace ap
