/*
 * Runs ForecastRace end to end on a small racer table and a neutral card, and checks each stage it
 * fills. The stages are racer joins and bars, entry scores and the predicted entry, course shares,
 * formation and development pictures, total scores with marks, and the picks. Mode 1 computes
 * everything. Mode 0 leaves the entry prediction and the display parts at their defaults but still
 * fills racers, scores and picks. The fixture gives boats 1 and 2 one known course each, so the
 * prediction and the shares have known values.
 */
#include "forecast/forecast.h"

#include <gtest/gtest.h>

#include "raceday/race_day_store.h"
#include "forecast_test_helpers.h"

using namespace ap;
using fctest::RacerBytes;

namespace {

// Boat 1's racer always starts from course 2, boat 2's from course 1; boats 3..6 are not in the
// table. Entry scores 200, 100, 12, 12, 12, 12 predict boats 3 4 5 6 2 1 with the split at course 5.
class ForecastRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fctest::SetRacers(store, {RacerBytes("1001").AverageStart("017").Course(2, 10, "016").Course(6, 0, "020"),
                                  RacerBytes("1002").AverageStart("015").Course(1, 10, "014")});
        card = fctest::MakeCard();
    }

    RaceDayStore store;
    RaceCard card;
};

}  // namespace

TEST_F(ForecastRaceTest, InteractiveRunComputesEverything) {
    Forecast f = ForecastRace(store.Racers(), card, 1);

    EXPECT_EQ(f.Racers[0].A_Start, u" 0.17");
    EXPECT_EQ(f.Racers[1].A_Start, u" 0.15");
    EXPECT_FALSE(f.Racers[2].Found);
    EXPECT_EQ(f.Racers[2].A_STBar, 1815);
    // 800 is 500 plus 10 × 30.00, the card's motor rate.
    EXPECT_NEAR(f.Bars[0].MoterWidth, 800, 1e-9);

    EXPECT_EQ(f.EntryScore, (std::array<int, 6>{200, 100, 12, 12, 12, 12}));
    EXPECT_EQ(f.Entry.PredictedEntry, (std::array<int, 6>{3, 4, 5, 6, 2, 1}));
    EXPECT_EQ(f.Entry.FirstDashCourse, 5);
    // CourseEntryPercent is indexed [course − 1][boat − 1]. Boat 1's racer has starts only from
    // course 2, and boat 2's only from course 1.
    EXPECT_EQ(f.CourseEntryPercent[1][0], 100);
    EXPECT_EQ(f.CourseEntryPercent[0][1], 100);
    EXPECT_EQ(f.CourseEntryPercent[0][0], 0);
    // FuneTop is 360 per predicted course plus 120, so boat 1 in course 6 gets 2280. Boat 1, past
    // the dash course 5, is drawn at 360, and boat 3 in course 1 at 1320.
    EXPECT_EQ(f.Formation.FuneTop[0], 360 * 6 + 120);
    EXPECT_EQ(f.Formation.Fune1Left[0], 360);
    EXPECT_EQ(f.Formation.Fune1Left[2], 1320);

    // Boat 1 is placed by its start from course 6, where it is predicted.
    EXPECT_NEAR(f.Development.Fune2Left[0], 2160 - 168 * 2.0, 1e-9);
    // Boat 3's racer is not in the table, so its start falls back to the 0.4 s position.
    EXPECT_NEAR(f.Development.Fune2Left[2], 2160 - 168 * 4.0, 1e-9);
    // Comment is indexed by course, not by boat; here courses 5 and 6 are named 捲り.
    EXPECT_EQ(f.Development.Comment,
              (std::array<std::u16string, 6>{u"逃げ", u"差し", u"差し", u"差し", u"捲り", u"捲り"}));

    // 50 + 30 + 5 + 3 + 100 - 100 S + 3: boat 2 176, boat 1 174, the others 101.
    EXPECT_EQ(f.Scores.Total, (std::array<std::u16string, 6>{u"174", u"176", u"101", u"101", u"101", u"101"}));
    // Ninki is indexed by boat. Boat 2 leads with 176, then boat 1, and the four equal 101s take
    // the remaining marks in boat order.
    EXPECT_EQ(f.Scores.Ninki, (std::array<std::u16string, 6>{u"○", u"◎", u"▲", u"△", u"×", u"  "}));
    EXPECT_EQ(f.Scores.Y_Name[3], u" 選手4");
    // St is 100 minus the start in hundredths, so 0.17 gives 83; an unknown racer shows 100.
    EXPECT_EQ(f.Scores.St[0], u" 83");
    EXPECT_EQ(f.Scores.St[2], u" 100");
    EXPECT_EQ(f.Scores.Pow[2], u" 0");
    // The gaps of 2 and 73 between 176, 174 and 101 select pattern 4. It pairs boat 2 with boat 1
    // and with boat 3.
    EXPECT_EQ(f.Picks.PickPattern, 4);
    EXPECT_EQ(f.Picks.ForecastPicksText, u" 2⇔1   2⇔3  " + std::u16string(20, u' ') + u" 特　報");
    EXPECT_EQ(f.Picks.ForecastExactaList, u"21 12 23 32");
    EXPECT_EQ(f.Picks.ForecastVerdict, u"特　報");
}

TEST_F(ForecastRaceTest, OutputRunLeavesTheEntryForecastAndTheDisplayOut) {
    Forecast f = ForecastRace(store.Racers(), card, 0);

    // Mode 0 skips the entry prediction, so these keep the values a default EntryPrediction has.
    EXPECT_EQ(f.Entry.PredictedEntry, EntryPrediction{}.PredictedEntry);
    EXPECT_EQ(f.Entry.FirstDashCourse, EntryPrediction{}.FirstDashCourse);
    EXPECT_EQ(f.CourseEntryPercent[1][0], 0);
    EXPECT_EQ(f.Development.Comment[0], u"");
    EXPECT_EQ(f.Bars[0].MoterCaption, u"");
    // What the output needs is there all the same.
    EXPECT_EQ(f.Racers[0].A_Start, u" 0.17");
    EXPECT_EQ(f.Scores.Ninki[1], u"◎");
    EXPECT_EQ(f.Picks.ForecastVerdict, u"特　報");
}

TEST_F(ForecastRaceTest, BoatWithoutCourseDataGetsZeroSharesNotThoseOfTheRaceBefore) {
    // The first run must set 100. Only then do the zeros below show that the second run resets the
    // shares, rather than never having set them.
    ASSERT_EQ(ForecastRace(store.Racers(), card, 1).CourseEntryPercent[1][0], 100);
    card.N_No[0] = u"9999";
    const Forecast f = ForecastRace(store.Racers(), card, 1);
    // Boat 1's racer is now unknown, so its share is 0 for every course.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(f.CourseEntryPercent[k - 1][0], 0) << k;
}

TEST_F(ForecastRaceTest, FixedEntryDrawsBoatOrderButKeepsTheScoreOrder) {
    card.FixedEntryMark = u"進入固定";
    Forecast f = ForecastRace(store.Racers(), card, 1);
    EXPECT_TRUE(f.FixedEntry);
    for (int b = 1; b <= 6; ++b) {
        // A fixed entry draws the formation in boat order, all at 360. The predicted entry and the
        // dash course still follow the scores.
        EXPECT_EQ(f.Formation.FuneTop[b - 1], 360 * b + 120);
        EXPECT_EQ(f.Formation.Fune1Left[b - 1], 360);
    }
    EXPECT_EQ(f.Entry.PredictedEntry[0], 3);
    EXPECT_EQ(f.Entry.FirstDashCourse, 5);
    // Development still works from the predicted entry, so course 5 is named 捲り.
    EXPECT_EQ(f.Development.Comment[4], u"捲り");
}

TEST(ForecastRace, SixRacersWithoutDataEnterInBoatOrder) {
    RaceDayStore store;
    Forecast f = ForecastRace(store.Racers(), fctest::MakeCard(), 1);
    // With no racer data the entry comes out in boat order. FirstDashCourse reads 12, past course
    // 6, and every boat is drawn at 360.
    EXPECT_EQ(f.Entry.PredictedEntry, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.Entry.FirstDashCourse, 12);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(f.Formation.Fune1Left[b], 360);
    // Equal totals: boat order decides the marks, no gap gives no verdict.
    EXPECT_EQ(f.Scores.RankBoat, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(f.Picks.ForecastVerdict, u"");
    // Without a verdict the picks text still keeps its 30 columns.
    EXPECT_EQ(f.Picks.ForecastPicksText.size(), 30u);
}
