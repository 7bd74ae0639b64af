// The course-entry forecast: each racer's course shares from the starts recorded per course, the
// stacked share bars ("進入データ"), the entry score, the predicted entry order with its split into
// the inner (`SlowGroup`) and outer (`DashGroup`) boats, and the formation ("進入予想").
//
// Every sort is a fixed run of neighbour swaps that keeps equal values in their first order, so
// ties go to the lower course or boat number. Positions are twips in double precision.
#pragma once

#include <array>
#include <string>

namespace ap {

// Course shares of one racer. Absent (no recorded start) means every share counts 0, shows as
// empty text and never moves in the sort.
struct CourseShares {
    bool HasData = false;
    std::array<int, 6> Percent{};                        // share of course k (element k-1), unsorted
    std::array<int, 6> SortedPercent{};                  // pct(r), largest first
    std::array<int, 6> SortedCourse{1, 2, 3, 4, 5, 6};  // course(r): course of the r-th share
};

// One segment of a share bar: element r-1 of the row's `Coce` array.
struct ShareSegment {
    double Left = 0;
    double Width = 0;
    std::u16string Caption{};
    bool Visible = false;
    int Course = 0;  // the colour is BoatColour(Course)
};

struct Rgb {
    int Red = 0, Green = 0, Blue = 0;
};
struct ColourPair {
    Rgb Background{};
    Rgb Text{};
};
// Fixed colours of boat and course numbers 1..6: white, black, red, blue, yellow, green, with the
// text colour that reads on each. Any other number gives white on black text.
ColourPair BoatColour(int number);

// The predicted entry: boat numbers by course and the split.
struct EntryPrediction {
    std::array<int, 6> PredictedEntry{1, 2, 3, 4, 5, 6};  // boat in course p (element p-1)
    std::array<int, 6> ScoreInCourse{};                     // entry score of that boat
    // The first course whose score exceeds the mean; without one, the mean score itself.
    double FirstDashCourse = 0;
    int SplitCourse = 0;  // the same course, or 0 when there is no split
};

// Fune1 positions of the formation, element b-1 for boat b. The top edges serve Fune2 and Fune3 too.
struct EntryFormation {
    std::array<double, 6> Fune1Left{};
    std::array<double, 6> FuneTop{};
};

inline constexpr double kShareBarLeft = 720;
inline constexpr double kShareBarUnit = 24;   // twips per percent
inline constexpr int kNoCourseDataScore = 12;  // puts a racer without data among the inner courses
inline constexpr double kDashLeft = 360;
inline constexpr double kSlowLeft = 1320;
inline constexpr double kRowPitch = 360;
inline constexpr double kRowOffset = 120;

// Shares in whole percent, truncated (29 starts of 100 give 28), sorted largest first.
CourseShares ComputeCourseShares(const std::array<int, 6>& starts);
// The stacked bar: segments from 720 twips, 24 twips per percent, hidden when the share is 0.
std::array<ShareSegment, 6> ShareBar(const CourseShares& shares);
// Mean starting course from the truncated shares (slightly low; 0 without data).
double AverageCourse(const CourseShares& shares);
// Integer part of (integer part of (100 - A / 100)) x mean course; 12 without recorded starts.
int EntryScore(const CourseShares& shares, double abilityIndex);
// Sorts the boats by entry score, smallest inside, and finds the split against the mean score.
EntryPrediction PredictEntry(const std::array<int, 6>& entryScoreOfBoat);
// A fixed-entry race draws every boat in its own number's row at the outer left edge.
EntryFormation DrawFormation(const EntryPrediction& prediction, bool fixedEntry);

}  // namespace ap
