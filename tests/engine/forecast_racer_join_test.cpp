/*
 * Checks three things: how a racer number is joined to the racer table, how an average start
 * timing becomes a caption and a bar width, and how motor and boat rates become bars. JoinRacer
 * takes the first record whose number matches. When none matches, it keeps fixed defaults.
 */
#include <gtest/gtest.h>

#include "core/text.h"
#include "forecast/racer_join.h"
#include "raceday/race_day_store.h"
#include "forecast_test_helpers.h"

using namespace ap;
using fctest::RacerBytes;

TEST(StartTiming, CaptionShowsOnlyTheLastTwoDigits) {
    // Only the last two digits count, so a leading 1 is dropped. An empty field leaves just the
    // prefix.
    EXPECT_EQ(StartTimingCaption(u"017"), u" 0.17");
    EXPECT_EQ(StartTimingCaption(u"100"), u" 0.00");
    EXPECT_EQ(StartTimingCaption(u""), u" 0.");
}

TEST(StartTiming, BarShrinksWithTheSquareOfTheTiming) {
    struct Case {
        std::u16string caption;
        double width;
    } cases[] = {
        {u" 0.17", 1237}, {u" 0.10", 1615}, {u" 0.30", 15}, {u" 0.31", 0}, {u" 0.99", 0}, {u" 0.00", 1815},
    };
    // The widths fit 1815 − 20000·t², clamped at 0. For example, 0.17 gives 1815 − 578 = 1237,
    // while 0.31 would give −107 and so reads 0.
    for (const Case& c : cases) EXPECT_NEAR(StartBarWidth(c.caption), c.width, 1e-9) << ToUtf8(c.caption);
}

TEST(RacerJoin, TakesTheFirstMatchingRecord) {
    RaceDayStore store;
    fctest::SetRacers(store, {RacerBytes("2000").AverageStart("020"),
                              RacerBytes("4321").AverageStart("017").Ability("5230").Course(1, 7, "015").Course(2, 3),
                              RacerBytes("4321").AverageStart("025")});
    RacerJoin join = JoinRacer(store.Racers(), u"4321");
    EXPECT_TRUE(join.Found);
    // Slot is 1-based. The match is the table's second record, and the third record with the same
    // number is ignored.
    EXPECT_EQ(join.Slot, 2);
    EXPECT_EQ(join.A_Start, u" 0.17");
    EXPECT_NEAR(join.A_STBar, 1237, 1e-9);
    EXPECT_EQ(join.CourseStarts, (std::array<int, 6>{7, 3, 0, 0, 0, 0}));
    EXPECT_EQ(join.CourseAverageStartDigits[0], u"015");
    EXPECT_EQ(join.AbilityIndex, 5230);
}

TEST(RacerJoin, MissingRacerKeepsTheDefaults) {
    RaceDayStore store;
    fctest::SetRacers(store, {RacerBytes("2000").AverageStart("020").Course(1, 9).Ability("5000")});
    for (std::u16string number : {u"9999", u"", u"    "}) {
        RacerJoin join = JoinRacer(store.Racers(), number);
        EXPECT_FALSE(join.Found);
        // An empty or blank number matches no record. The defaults equal a start of zero, whose
        // bar is the full 1815.
        EXPECT_EQ(join.A_Start, u" 0.00");
        EXPECT_EQ(join.A_STBar, 1815);
        EXPECT_EQ(join.CourseStarts, (std::array<int, 6>{}));
        EXPECT_EQ(join.AbilityIndex, 0);
    }
}

TEST(RateBars, WidthAndCaptionFollowTheRate) {
    RateBars bars = MotorAndBoatBars(u" 35.21", u"  8.5");
    // Width is 500 plus ten per percent, so 35.21 gives 852.1 and 8.5 gives 585. Captions are
    // written with two decimals.
    EXPECT_NEAR(bars.MoterWidth, 852.1, 1e-9);
    EXPECT_EQ(bars.MoterCaption, u"35.21%");
    EXPECT_NEAR(bars.BoratWidth, 585, 1e-9);
    EXPECT_EQ(bars.BoratCaption, u"8.50%");
    // A blank field reads 0 and still draws the base bar.
    EXPECT_EQ(RateBarWidth(u"      "), 500);
    EXPECT_EQ(RateBarCaption(u""), u"0.00%");
}
