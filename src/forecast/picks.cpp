/*
 * Turns the ranked totals and the boats by rank into the verdict, the nine pick pictures and two
 * texts. ChoosePicks settles the pattern first, because the pattern decides the verdict, which
 * exacta picks exist and which message pictures show. In both texts the quinella picks of ranks
 * 1-2 and 1-3 come before the exacta picks.
 */
#include "forecast/picks.h"

#include "core/text.h"

namespace ap {
namespace {

std::u16string Digit(int boat) { return IntegerText(boat); }

// " 3⇔1  " or " 3→2  "; the last exacta pick keeps one trailing blank, as the verdict brings its own.
std::u16string PickText(int first, char16_t sign, int second, int trailingBlanks) {
    return u" " + Digit(first) + sign + Digit(second) + std::u16string(static_cast<size_t>(trailingBlanks), u' ');
}

}  // namespace

int ChoosePickPattern(const std::array<double, 6>& t) {
    int pattern = 1;
    // Totals 200, 140, 100 and 60 pass the tests for patterns 2 and 4 (gaps of 60 and 40) but not
    // 3 (200 - 100 > 20), and 4, being tested later, stands.
    if (t[0] - t[1] >= 50) pattern = 2;
    if (t[2] - t[3] >= 35 && t[0] - t[2] <= 20) pattern = 3;
    if (t[1] - t[2] >= 40) pattern = 4;
    if (t[0] - t[1] <= 10 && t[1] - t[2] >= 35 && t[1] - t[2] < 40) pattern = 5;
    return pattern;
}

std::u16string VerdictOfPattern(int pattern) {
    switch (pattern) {
    case 2: return u"軸堅い";
    case 3: return u"三つ巴";
    case 4: return u"特　報";
    case 5: return u"一騎打";
    default: return u"";
    }
}

std::array<std::optional<RankPair>, 3> ExactaPicksOfPattern(int pattern) {
    switch (pattern) {
    case 1: return {RankPair{2, 3}, RankPair{1, 4}, std::nullopt};
    case 2: return {RankPair{1, 4}, RankPair{1, 5}, RankPair{1, 6}};
    case 3: return {RankPair{2, 3}, RankPair{3, 2}, std::nullopt};
    case 5: return {RankPair{2, 3}, RankPair{2, 4}, RankPair{1, 4}};
    default: return {std::nullopt, std::nullopt, std::nullopt};
    }
}

BetPicks ChoosePicks(const std::array<double, 6>& totals, const std::array<int, 6>& rankBoat) {
    BetPicks picks;
    picks.PickPattern = ChoosePickPattern(totals);
    picks.ForecastVerdict = VerdictOfPattern(picks.PickPattern);
    const int b1 = rankBoat[0], b2 = rankBoat[1], b3 = rankBoat[2];

    picks.Win[0] = b1;
    picks.Win[1] = b2;
    picks.Win[2] = b3;
    std::u16string& text = picks.ForecastPicksText;
    text = PickText(b1, u'⇔', b2, 2) + PickText(b1, u'⇔', b3, 2);
    std::u16string& list = picks.ForecastExactaList;
    // Lists both orders of each quinella pair, such as "12 21 13 31" when ranks 1 to 3 are held by
    // boats 1, 2 and 3.
    list = Digit(b1) + Digit(b2) + u" " + Digit(b2) + Digit(b1) + u" " + Digit(b1) + Digit(b3) + u" " +
           Digit(b3) + Digit(b1);

    const auto exacta = ExactaPicksOfPattern(picks.PickPattern);
    // Blanks of an absent pick: pick 1 takes 8, so that it never shifts a present pick it only
    // occurs together with absent picks 2 and 3.
    constexpr int kAbsentBlanks[] = {8, 6, 6};
    constexpr int kTrailingBlanks[] = {2, 2, 1};
    for (int k = 0; k < 3; ++k) {
        if (!exacta[k]) {
            text += std::u16string(kAbsentBlanks[k], u' ');
            // An absent pick k hides Win 4 + 2k and Win 5 + 2k and its arrow; its Win elements
            // stay 0.
            picks.WinVisible[3 + 2 * k] = false;
            picks.WinVisible[4 + 2 * k] = false;
            picks.OsaeVisible[k] = false;
            continue;
        }
        // Ranks map to boats through rankBoat, so pattern 2's pick (1, 4) names the top-ranked
        // boat and the fourth-ranked boat.
        const int first = rankBoat[exacta[k]->First - 1];
        const int second = rankBoat[exacta[k]->Second - 1];
        picks.Win[3 + 2 * k] = first;
        picks.Win[4 + 2 * k] = second;
        text += PickText(first, u'→', second, kTrailingBlanks[k]);
        list += u" " + Digit(first) + Digit(second);
    }
    // Pattern 1 has no verdict, so its text ends after the picks.
    if (!picks.ForecastVerdict.empty()) text += u" " + picks.ForecastVerdict;

    // Pattern 4 shows no message picture, only the two special pictures, and it has no exacta
    // picks at all.
    switch (picks.PickPattern) {
    case 2: picks.Msg_BVisible[2] = true; break;
    case 3: picks.Msg_BVisible[3] = true; break;
    case 5: picks.Msg_BVisible[5] = true; break;
    case 4: picks.TokuhouVisible = picks.JisinVisible = true; break;
    default: break;
    }
    return picks;
}

}  // namespace ap
