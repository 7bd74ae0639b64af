// The verdict and the bet picks: the gaps between the ranked totals choose one of five patterns,
// which fix the verdict word and up to three exacta picks beside the two quinella picks every race
// gets. The picks text keeps every present pick at fixed columns (first digit at 2 + 6k, second
// at 4 + 6k, k = 0..4), which the result panel and printing rely on.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace ap {

// An exacta pick by ranks: the boat at rank `First` first, the boat at rank `Second` second.
struct RankPair {
    int First = 0;
    int Second = 0;
};

struct BetPicks {
    int PickPattern = 1;
    // Boats shown by `Win1` … `Win9` (element n-1); 0 is the empty picture of an absent pick.
    std::array<int, 9> Win{};
    std::array<bool, 9> WinVisible{true, true, true, true, true, true, true, true, true};
    std::array<bool, 3> OsaeVisible{true, true, true};   // the arrows of exacta picks 1..3
    std::array<bool, 6> Msg_BVisible{};                   // elements 2, 3 and 5 are used
    bool TokuhouVisible = false;
    bool JisinVisible = false;
    std::u16string ForecastPicksText{};
    std::u16string ForecastExactaList{};
    std::u16string ForecastVerdict{};
};

// 1 none, 2 "軸堅い", 3 "三つ巴", 4 "特　報", 5 "一騎打"; a later test that holds wins, so the
// precedence is 4, 5, 3, 2, 1. `totals` are largest first.
int ChoosePickPattern(const std::array<double, 6>& totals);
std::u16string VerdictOfPattern(int pattern);
// The exacta picks of a pattern by ranks, absent ones empty.
std::array<std::optional<RankPair>, 3> ExactaPicksOfPattern(int pattern);
// The picks, texts and pictures from the ranked totals and the boats by rank.
BetPicks ChoosePicks(const std::array<double, 6>& totals, const std::array<int, 6>& rankBoat);

}  // namespace ap
