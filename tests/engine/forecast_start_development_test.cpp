/*
 * Checks the start and development picture: where each boat is drawn at the start line, how far it
 * moves after, and which tactic names each course. A boat is looked up by the course the entry
 * prediction gives it. Its start position comes from that course's timing, and the tactic follows
 * from how far a boat ends up ahead of the boat inside it.
 */
#include <gtest/gtest.h>

#include "core/text.h"
#include "forecast/start_development.h"

using namespace ap;

namespace {

// Racers with the same overall start and the same start from every course.
std::array<RacerJoin, 6> SameRacers(const std::u16string& courseStart, const std::u16string& aStart) {
    std::array<RacerJoin, 6> racers;
    for (RacerJoin& r : racers) {
        r.A_Start = aStart;
        r.CourseAverageStartDigits.fill(courseStart);
    }
    return racers;
}

std::array<std::u16string, 6> Motors(const std::u16string& rate) {
    std::array<std::u16string, 6> m;
    m.fill(rate);
    return m;
}

}  // namespace

TEST(StartPicture, PlacesBoatsByCourseAndOverallStart) {
    // The left edge is 2160 minus 168 per tenth of a second of the course timing. For example,
    // "017" is 1.7 tenths, giving 2160 − 285.6.
    EXPECT_NEAR(StartLeft(u"017", u" 0.17"), 2160 - 168 * 1.7, 1e-9);
    EXPECT_NEAR(StartLeft(u"", u" 0.00"), 2160 - 168 * 4, 1e-9);  // nothing known: 0.4 s
    EXPECT_NEAR(StartLeft(u"", u" 0.17"), 2160 - 168 * 4, 1e-9);  // 0.085 truncates to 0
    // Course timing, when present, wins over the overall start: the result uses 1.9 from "019",
    // not 2.0 from " 0.20".
    EXPECT_NEAR(StartLeft(u"019", u" 0.20"), 2160 - 168 * 1.9, 1e-9);
}

TEST(StartPicture, TakesTheTimingOfTheCoursePredictedForTheBoat) {
    EntryPrediction entry;
    entry.PredictedEntry = {3, 4, 5, 6, 2, 1};  // boat 1 in course 6, boat 2 in course 5
    entry.SplitCourse = 5;
    std::array<RacerJoin, 6> racers = SameRacers(u"", u" 0.00");
    racers[0].CourseAverageStartDigits = {u"010", u"", u"", u"", u"", u"020"};
    // PredictedEntry lists boats by course, so boat 1 at index 5 is in course 6. Its sixth course
    // timing, "020", places it.
    EXPECT_EQ(PredictedCourseOf(entry, 1), 6);
    StartDevelopment picture = DrawStartAndDevelopment(entry, racers, Motors(u" 30.00"));
    EXPECT_NEAR(picture.Fune2Left[0], 2160 - 168 * 2.0, 1e-9);
    EXPECT_NEAR(picture.Fune2Left[1], 2160 - 168 * 4, 1e-9);
}

TEST(Tactics, DistanceAheadOfTheInnerBoatNamesTheTactic) {
    struct Case {
        double d;
        std::u16string tactic;
    } cases[] = {{-40, u"差し"}, {0, u"差し"}, {9.99, u"差し"}, {10, u"自在"}, {29.99, u"自在"}, {30, u"捲り"}, {50, u"捲り"}};
    // Below 10 is 差し, 10 up to 30 is 自在, and 30 or more is 捲り. Negative distances count as below
    // 10.
    for (const Case& c : cases) EXPECT_EQ(TacticOf(c.d), c.tactic) << c.d;
}

TEST(Tactics, EqualBoatsCutInsideAndTheFirstOuterBoatGoesAround) {
    EntryPrediction entry;
    entry.PredictedEntry = {2, 1, 3, 4, 5, 6};
    entry.SplitCourse = 4;
    StartDevelopment picture = DrawStartAndDevelopment(entry, SameRacers(u"017", u" 0.17"), Motors(u" 30.00"));
    // Equal starts and motors of 30.00 give every boat the same position, plus 300 minus 1000. The
    // boat in the split course, the first of the outer group, gets 50 more and is the one named
    // 捲り.
    const double inner = 2160 - 168 * 1.7 + 300 - 1000;
    EXPECT_NEAR(picture.Fune3Left[1], inner, 1e-9);        // boat 2 in course 1
    EXPECT_NEAR(picture.Fune3Left[3], inner + 50, 1e-9);   // boat 4 in course 4, the outer group
    EXPECT_EQ(picture.Comment, (std::array<std::u16string, 6>{u"逃げ", u"差し", u"差し", u"捲り", u"差し", u"差し"}));
}

TEST(Tactics, CourseOneAlwaysLeadsAndWithoutSplitEveryBoatRunsUp) {
    EntryPrediction entry;  // boat order, no split
    std::array<std::u16string, 6> motors = {u" 60.00", u" 10.00", u" 12.00", u" 14.00", u" 16.50", u" 20.00"};
    StartDevelopment picture = DrawStartAndDevelopment(entry, SameRacers(u"", u" 0.00"), motors);
    // With no split every boat gets the 50, boat 1 included. Here that is 2160 − 672 for the 0.4 s
    // start, plus 600 for its 60.00 motor, minus 1000. Since the starts are equal, each d is ten
    // times the motor gap to the inner boat; for course 2 that is 100 − 600 = −500.
    EXPECT_NEAR(picture.Fune3Left[0], 2160 - 672 + 600 - 1000 + 50, 1e-9);
    // d: -500, 20, 20, 25, 35
    EXPECT_EQ(picture.Comment, (std::array<std::u16string, 6>{u"逃げ", u"差し", u"自在", u"自在", u"自在", u"捲り"}));
}
