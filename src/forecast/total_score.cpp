/*
 * Reads a boat's captions into numbers, sums them into a floored total and ranks the six totals
 * into marks. The caption helpers show the same inputs in the score table. RankBoats needs
 * TotalScoreOfBoat filled for all six boats first.
 */
#include "forecast/total_score.h"

#include <cmath>
#include <utility>

#include "core/text.h"

namespace ap {

std::u16string MarkOfRank(int rank) {
    static const std::u16string kMarks[] = {u"◎", u"○", u"▲", u"△", u"×", u"  "};
    return rank >= 1 && rank <= 6 ? kMarks[rank - 1] : u"  ";
}

ScoreInputs ReadScoreInputs(double abilityIndex, std::u16string_view zWin, std::u16string_view zFuku,
                            std::u16string_view tWin, std::u16string_view tFuku,
                            std::u16string_view aStart, std::u16string_view mFuku) {
    return {abilityIndex,      ReadNumber(zWin),   ReadNumber(zFuku), ReadNumber(tWin),
            ReadNumber(tFuku), ReadNumber(aStart), ReadNumber(mFuku)};
}

double TotalScoreOf(const ScoreInputs& in) {
    // An unknown start timing counts as 0.9 s, far slower than any real racer.
    const double s = in.S == 0 ? kNoStartTiming : in.S;
    // With A 5230, NW 6.5, N2 45, LW 7, L2 50, S 0.15 and M 35, the running sum goes 52.3, 117.3,
    // 162.3, 169.3, 174.3, then 274.3 - 15 = 259.3, and floor(3.5 + 259.3) = 262.
    double v = in.A / 100;
    v = v + 10 * in.NW;
    v = v + in.N2;
    v = v + in.LW;
    v = v + in.L2 / 10;
    const double w = v + 100;
    v = w - 100 * s;
    if (in.M == 0) v = v + 2;
    return std::floor(in.M / 10 + v);
}

std::u16string PowCaption(const ScoreInputs& in) { return NumberText(in.A / 100); }

std::u16string MtCaption(const ScoreInputs& in) {
    const long long whole = static_cast<long long>(std::trunc(in.M));
    return whole == 0 ? u"25" : IntegerText(whole);
}

std::u16string StCaption(const ScoreInputs& in) { return NumberText(100 - 100 * in.S); }

void RankBoats(ScoreTable& table) {
    table.TotalScore = table.TotalScoreOfBoat;
    for (int r = 0; r < 6; ++r) table.RankBoat[r] = r + 1;
    // Six passes of adjacent swaps are enough to sort six totals. The strict < never swaps equal
    // totals, so boat totals 250, 262, 262 rank boats 2, 3, 1.
    for (int pass = 0; pass < 6; ++pass)
        for (int r = 0; r < 5; ++r)
            if (table.TotalScore[r] < table.TotalScore[r + 1]) {
                std::swap(table.TotalScore[r], table.TotalScore[r + 1]);
                std::swap(table.RankBoat[r], table.RankBoat[r + 1]);
            }
    for (int r = 1; r <= 6; ++r) table.Ninki[table.RankBoat[r - 1] - 1] = MarkOfRank(r);
}

}  // namespace ap
