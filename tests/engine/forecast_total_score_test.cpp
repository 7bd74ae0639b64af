/*
 * Checks the total score formula and its captions. Also checks the ranking that orders the six
 * boats and hands out their marks.
 */
#include <gtest/gtest.h>

#include "forecast/total_score.h"

using namespace ap;

TEST(TotalScore, WorkedExampleAndItsCaptions) {
    // 273.711 is the sum of ability 5230 ÷ 100 = 52.3, 7.12 × 10, 52, 6.89, 48 ÷ 10, 100 − 17 for
    // the start, and 35.21 ÷ 10.
    ScoreInputs in = ReadScoreInputs(5230, u" 7.12", u" 52.00", u" 6.89", u" 48.00", u" 0.17", u" 35.21");
    EXPECT_EQ(TotalScoreOf(in), 273);  // 273.711 floored
    EXPECT_EQ(PowCaption(in), u" 52.3");
    EXPECT_EQ(MtCaption(in), u"35");
    EXPECT_EQ(StCaption(in), u" 83");
}

TEST(TotalScore, MissingRacerCountsAsAStartOfNineTenths) {
    ScoreInputs in = ReadScoreInputs(0, u" 5.00", u" 30.00", u" 5.00", u" 30.00", u" 0.00", u" 30.00");
    // 0 + 50 + 30 + 5 + 3 + 100 - 90 + 3
    EXPECT_EQ(TotalScoreOf(in), 101);
    EXPECT_EQ(PowCaption(in), u" 0");
    // The St caption shows 100 for a zero start, even though the total uses 90.
    EXPECT_EQ(StCaption(in), u" 100");
}

TEST(TotalScore, WeakMotorsGetTheirOwnTreatment) {
    struct Case {
        std::u16string motor;
        double total;
        std::u16string mt;
    } cases[] = {
        {u"  0.00", 100 + 2, u"25"},   // bonus of 2 in place of M / 10
        {u"  0.50", 100, u"25"},       // 0.05 added, no bonus
        {u"      ", 100 + 2, u"25"},   // blank reads 0
        {u"  9.99", 100, u"9"},
    };
    for (const Case& c : cases) {
        // 10 x 5 + 30 + 5 + 3 + 100 - 88 = 100 before the motor
        ScoreInputs in = ReadScoreInputs(0, u" 5.00", u" 30.00", u" 5.00", u" 30.00", u" 0.88", c.motor);
        EXPECT_EQ(TotalScoreOf(in), c.total) << c.total;
        EXPECT_EQ(MtCaption(in), c.mt);
    }
}

TEST(Ranking, LargestFirstAndEqualTotalsKeepTheLowerBoatAhead) {
    ScoreTable table;
    table.TotalScoreOfBoat = {200, 250, 240, 250, 100, 230};
    RankBoats(table);
    // Boats 2 and 4 both have 250, and boat 2 ranks first. Marks follow rank (◎ ○ ▲ △ ×, then
    // blank) and are stored by boat.
    EXPECT_EQ(table.RankBoat, (std::array<int, 6>{2, 4, 3, 6, 1, 5}));
    EXPECT_EQ(table.TotalScore, (std::array<double, 6>{250, 250, 240, 230, 200, 100}));
    EXPECT_EQ(table.Ninki, (std::array<std::u16string, 6>{u"×", u"◎", u"▲", u"○", u"  ", u"△"}));
}
