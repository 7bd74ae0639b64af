/*
 * Checks how ChoosePicks turns six totals, ranked highest first, and the boat numbers in that
 * order into five results. These are a pick pattern, a fixed-column picks text, an exacta list, a
 * verdict word and the visibility flags of the picture. Each case fixes the pattern that the gaps
 * between the first three totals select, so a change to a threshold or to the layout shows up
 * here.
 */
#include <gtest/gtest.h>

#include "core/text.h"
#include "forecast/picks.h"

using namespace ap;

namespace {

// The layout puts a present pick's digits at 2 + 6k and 4 + 6k (1-based).
void ExpectPickAt(const std::u16string& text, int k, int first, int second) {
    // Each pick takes six characters: a space, two digits around the arrow, then three spaces. So
    // k = 1 reads columns 8 and 10, the 3 and 5 of " 3⇔1   3⇔5".
    EXPECT_EQ(Mid(text, 2 + 6 * k, 1), IntegerText(first)) << "pick " << k;
    EXPECT_EQ(Mid(text, 4 + 6 * k, 1), IntegerText(second)) << "pick " << k;
}

}  // namespace

TEST(Picks, FivePatternsWithTheirTextsAndLists) {
    // The gaps T1 − T2 and T2 − T3 in the cases are 60/10, 5/45, 8/37, 10/5 and 40/10, for
    // patterns 2, 4, 5, 3 and 1.
    struct Case {
        std::array<double, 6> totals;
        std::array<int, 6> boats;
        int pattern;
        std::u16string text;
        size_t length;
        std::u16string list;
        std::u16string verdict;
    } cases[] = {
        {{300, 240, 230, 200, 150, 120}, {3, 1, 5, 2, 4, 6}, 2,
         u" 3⇔1   3⇔5   3→2   3→4   3→6  軸堅い", 33, u"31 13 35 53 32 34 36", u"軸堅い"},
        {{250, 245, 200, 190, 150, 120}, {1, 2, 3, 4, 5, 6}, 4,
         u" 1⇔2   1⇔3  " + std::u16string(20, u' ') + u" 特　報", 36, u"12 21 13 31", u"特　報"},
        {{250, 242, 205, 200, 150, 120}, {6, 5, 4, 3, 2, 1}, 5,
         u" 6⇔5   6⇔4   5→4   5→3   6→3  一騎打", 33, u"65 56 64 46 54 53 63", u"一騎打"},
        {{250, 240, 235, 190, 150, 120}, {2, 4, 6, 1, 3, 5}, 3,
         u" 2⇔4   2⇔6   4→6   6→4         三つ巴", 34, u"24 42 26 62 46 64", u"三つ巴"},
        {{250, 210, 200, 190, 150, 120}, {1, 2, 3, 4, 5, 6}, 1,
         u" 1⇔2   1⇔3   2→3   1→4        ", 30, u"12 21 13 31 23 14", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        BetPicks picks = ChoosePicks(c.totals, c.boats);
        EXPECT_EQ(picks.PickPattern, c.pattern);
        EXPECT_EQ(picks.ForecastPicksText, c.text);
        EXPECT_EQ(picks.ForecastPicksText.size(), c.length);
        // A ⇔ pick lists both orders, as in 31 13, while a → pick lists only its own order, as in
        // 32.
        EXPECT_EQ(picks.ForecastExactaList, c.list);
        EXPECT_EQ(picks.ForecastVerdict, c.verdict);
    }
}

TEST(Picks, PresentPicksStayAtTheirColumns) {
    // Pattern 2 pairs the top boat 3 with each of the other five boats, in total order.
    BetPicks two = ChoosePicks({300, 240, 230, 200, 150, 120}, {3, 1, 5, 2, 4, 6});
    ExpectPickAt(two.ForecastPicksText, 0, 3, 1);
    ExpectPickAt(two.ForecastPicksText, 1, 3, 5);
    ExpectPickAt(two.ForecastPicksText, 2, 3, 2);
    ExpectPickAt(two.ForecastPicksText, 3, 3, 4);
    ExpectPickAt(two.ForecastPicksText, 4, 3, 6);
}

TEST(Picks, SpecialReportWinsOverAFirmFavourite) {
    // T1 - T2 = 50 and T2 - T3 = 50: both hold, the later test decides.
    BetPicks picks = ChoosePicks({300, 250, 200, 190, 150, 120}, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(picks.PickPattern, 4);
    EXPECT_EQ(picks.ForecastVerdict, u"特　報");
}

TEST(Picks, PicturesFollowThePattern) {
    BetPicks special = ChoosePicks({250, 245, 200, 190, 150, 120}, {4, 2, 6, 1, 3, 5});
    // Pattern 4 shows only the first three boats of the order passed in. It lights both report
    // labels and sets none of the Msg_B flags.
    EXPECT_EQ(special.Win, (std::array<int, 9>{4, 2, 6, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(special.WinVisible, (std::array<bool, 9>{true, true, true, false, false, false, false, false, false}));
    EXPECT_EQ(special.OsaeVisible, (std::array<bool, 3>{false, false, false}));
    EXPECT_TRUE(special.TokuhouVisible);
    EXPECT_TRUE(special.JisinVisible);
    EXPECT_EQ(special.Msg_BVisible, (std::array<bool, 6>{}));

    BetPicks three = ChoosePicks({250, 240, 235, 190, 150, 120}, {2, 4, 6, 1, 3, 5});
    // Pattern 3 fills seven slots: the three ranked boats, then the pairs of its two → picks, 4 6
    // and 6 4. Slot 8 stays hidden and two of the three Osae marks show.
    EXPECT_EQ(three.Win, (std::array<int, 9>{2, 4, 6, 4, 6, 6, 4, 0, 0}));
    EXPECT_EQ(three.OsaeVisible, (std::array<bool, 3>{true, true, false}));
    EXPECT_FALSE(three.WinVisible[7]);
    // Msg_BVisible is indexed by pattern for patterns 2, 3 and 5, as this check and the last two
    // show. Patterns 1 and 4 set none.
    EXPECT_TRUE(three.Msg_BVisible[3]);
    EXPECT_FALSE(three.TokuhouVisible);

    BetPicks none = ChoosePicks({250, 210, 200, 190, 150, 120}, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(none.Msg_BVisible, (std::array<bool, 6>{}));
    EXPECT_FALSE(none.TokuhouVisible);

    EXPECT_TRUE(ChoosePicks({300, 240, 230, 200, 150, 120}, {1, 2, 3, 4, 5, 6}).Msg_BVisible[2]);
    EXPECT_TRUE(ChoosePicks({250, 242, 205, 200, 150, 120}, {1, 2, 3, 4, 5, 6}).Msg_BVisible[5]);
}
