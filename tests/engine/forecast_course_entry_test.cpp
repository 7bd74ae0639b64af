/*
 * Checks the course-entry calculations: start counts per course become whole percentages, a sorted
 * share bar, a mean course and an entry score, and six boat scores become a predicted entry order
 * with a split course and a drawn formation. The tests call the functions in the order the results
 * feed each other: ComputeCourseShares, then ShareBar, AverageCourse and EntryScore on its result;
 * PredictEntry, then DrawFormation on its prediction. Boat colours are checked last.
 */
#include <gtest/gtest.h>

#include "forecast/course_entry.h"

using namespace ap;

TEST(CourseShares, SharesSortedBarsAndMeanCourse) {
    // Counts 7 and 3 of 10 starts give 70 and 30 percent.
    CourseShares shares = ComputeCourseShares({7, 3, 0, 0, 0, 0});
    ASSERT_TRUE(shares.HasData);
    EXPECT_EQ(shares.Percent, (std::array<int, 6>{70, 30, 0, 0, 0, 0}));

    auto bar = ShareBar(shares);
    EXPECT_TRUE(bar[0].Visible);
    // Each percent point is 24 units wide (70 × 24 = 1680, 30 × 24 = 720), and the segments run
    // end to end from 720: the second starts at 720 + 1680 = 2400.
    EXPECT_EQ(bar[0].Left, 720);
    EXPECT_EQ(bar[0].Width, 1680);
    EXPECT_EQ(bar[0].Caption, u"70");
    EXPECT_EQ(bar[0].Course, 1);  // white
    EXPECT_TRUE(bar[1].Visible);
    EXPECT_EQ(bar[1].Left, 2400);
    EXPECT_EQ(bar[1].Width, 720);
    EXPECT_EQ(bar[1].Course, 2);  // black
    for (int r = 2; r < 6; ++r) EXPECT_FALSE(bar[r].Visible) << r;
    // The mean course weighs each course by its share: 1 × 0.7 + 2 × 0.3 = 1.3.
    EXPECT_NEAR(AverageCourse(shares), 1.3, 1e-12);
    // f = 100 - 52.30 = 47 (truncated), 47 x 1.3 just below 61.1
    EXPECT_EQ(EntryScore(shares, 5230), 61);
}

TEST(CourseShares, TruncatesAndSortsLargestFirstKeepingTheLowerCourseOnTies) {
    // 29 of 100 give 28: the division and multiplication are not exact.
    CourseShares shares = ComputeCourseShares({29, 0, 0, 0, 0, 71});
    EXPECT_EQ(shares.Percent[0], 28);
    EXPECT_EQ(shares.Percent[5], 71);
    // The largest share comes first: course 6 with 71, then course 1 with 28.
    EXPECT_EQ(shares.SortedCourse[0], 6);
    EXPECT_EQ(shares.SortedCourse[1], 1);

    CourseShares tie = ComputeCourseShares({0, 0, 5, 0, 5, 10});
    // Of 20 starts, courses 3 and 5 each have 25 percent, and the lower course 3 stays ahead; the
    // empty courses follow in course order 1, 2, 4.
    EXPECT_EQ(tie.SortedPercent, (std::array<int, 6>{50, 25, 25, 0, 0, 0}));
    EXPECT_EQ(tie.SortedCourse, (std::array<int, 6>{6, 3, 5, 1, 2, 4}));
}

TEST(CourseShares, NoRecordedStartGivesNoBarAndTheInnerScore) {
    CourseShares shares = ComputeCourseShares({});
    EXPECT_FALSE(shares.HasData);
    EXPECT_EQ(shares.Percent, (std::array<int, 6>{}));
    for (const ShareSegment& s : ShareBar(shares)) {
        EXPECT_FALSE(s.Visible);
        EXPECT_EQ(s.Caption, u"");
    }
    EXPECT_EQ(AverageCourse(shares), 0);
    // With no data the test expects 12 for the same 5230 that gave 61 above.
    EXPECT_EQ(EntryScore(shares, 5230), 12);
}

TEST(PredictedEntry, SplitsAtTheFirstCourseAboveTheMean) {
    // Boats given out of order: the sort puts them inside by score.
    EntryPrediction p = PredictEntry({150, 45, 90, 40, 120, 60});
    EXPECT_EQ(p.PredictedEntry, (std::array<int, 6>{4, 2, 6, 3, 5, 1}));
    EXPECT_EQ(p.ScoreInCourse, (std::array<int, 6>{40, 45, 60, 90, 120, 150}));
    EXPECT_EQ(p.SplitCourse, 4);  // mean 84
    EXPECT_EQ(p.FirstDashCourse, 4);

    EntryFormation f = DrawFormation(p, false);
    for (int course = 1; course <= 6; ++course) {
        const int b = p.PredictedEntry[course - 1];
        // Course 1 is drawn at top 480 and each further course 360 lower; courses inside the split
        // are drawn at left 1320, the rest at 360.
        EXPECT_EQ(f.FuneTop[b - 1], 360 * course + 120) << course;
        EXPECT_EQ(f.Fune1Left[b - 1], course < 4 ? 1320 : 360) << course;
    }
}

TEST(PredictedEntry, SixRacersWithoutDataKeepBoatOrderAndNoSplit) {
    EntryPrediction p = PredictEntry({12, 12, 12, 12, 12, 12});
    EXPECT_EQ(p.PredictedEntry, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(p.SplitCourse, 0);
    EXPECT_EQ(p.FirstDashCourse, 12);
    EntryFormation f = DrawFormation(p, false);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(f.Fune1Left[b], 360);
}

TEST(PredictedEntry, EqualScoresKeepTheLowerBoatInside) {
    // Boats 2 and 5 both score 70, so boat 2 takes course 1 and boat 5 course 2.
    EntryPrediction p = PredictEntry({100, 70, 80, 90, 70, 95});
    EXPECT_EQ(p.PredictedEntry, (std::array<int, 6>{2, 5, 3, 4, 6, 1}));
}

TEST(PredictedEntry, FixedEntryDrawsBoatOrderButKeepsTheScoreOrder) {
    EntryPrediction p = PredictEntry({150, 45, 90, 40, 120, 60});
    // With a fixed entry, boat b is drawn in row b, all at left 360, while the prediction itself
    // still puts boat 4 inside.
    EntryFormation f = DrawFormation(p, true);
    for (int b = 1; b <= 6; ++b) {
        EXPECT_EQ(f.FuneTop[b - 1], 360 * b + 120);
        EXPECT_EQ(f.Fune1Left[b - 1], 360);
    }
    EXPECT_EQ(p.PredictedEntry[0], 4);
}

TEST(BoatColour, FixedColoursWithReadableText) {
    EXPECT_EQ(BoatColour(2).Background.Red, 0);
    EXPECT_EQ(BoatColour(2).Text.Red, 255);
    EXPECT_EQ(BoatColour(5).Background.Blue, 0);
    EXPECT_EQ(BoatColour(5).Text.Red, 0);
    EXPECT_EQ(BoatColour(6).Background.Green, 255);
}
