/*
 * Turns one racer's starts per course into whole-percent shares sorted largest first, and derives
 * the stacked bar segments, the mean course and the entry score from the sorted arrays.
 * PredictEntry takes the six entry scores in boat order, sorts them together with their boat
 * numbers and marks the split against the mean. DrawFormation then places each boat's row and left
 * edge from that prediction.
 */
#include "forecast/course_entry.h"

#include <cmath>
#include <utility>

#include "core/text.h"

namespace ap {

ColourPair BoatColour(int number) {
    constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};
    switch (number) {
    case 1: return {kWhite, kBlack};
    case 2: return {kBlack, kWhite};
    case 3: return {{255, 0, 0}, kWhite};
    case 4: return {{0, 0, 255}, kWhite};
    case 5: return {{255, 255, 0}, kBlack};
    case 6: return {{0, 255, 0}, kBlack};
    default: return {kWhite, kBlack};
    }
}

CourseShares ComputeCourseShares(const std::array<int, 6>& starts) {
    CourseShares shares;
    double total = 0;
    for (int s : starts) total += s;
    // With no starts at all the defaults stand: HasData false, every share 0, and courses 1 to 6
    // in order.
    if (total == 0) return shares;
    shares.HasData = true;
    for (int k = 0; k < 6; ++k) {
        shares.Percent[k] = static_cast<int>(std::trunc(starts[k] / total * 100));
        shares.SortedPercent[k] = shares.Percent[k];
    }
    for (int pass = 0; pass < 6; ++pass)
        for (int r = 0; r < 5; ++r)
            if (shares.SortedPercent[r] < shares.SortedPercent[r + 1]) {
                std::swap(shares.SortedPercent[r], shares.SortedPercent[r + 1]);
                std::swap(shares.SortedCourse[r], shares.SortedCourse[r + 1]);
            }
    return shares;
}

std::array<ShareSegment, 6> ShareBar(const CourseShares& shares) {
    std::array<ShareSegment, 6> bar;
    double left = kShareBarLeft;
    for (int r = 0; r < 6; ++r) {
        ShareSegment& segment = bar[r];
        const int pct = shares.SortedPercent[r];
        segment.Left = left;
        // A zero share gives a zero-width segment that leaves the running edge where it is. Shares
        // 50, 30 and 20 place segments at 720, 1920 and 2640 twips, 1200, 720 and 480 wide.
        segment.Width = kShareBarUnit * pct;
        segment.Caption = shares.HasData ? IntegerText(pct) : u"";
        segment.Visible = shares.HasData && pct != 0;
        segment.Course = shares.SortedCourse[r];
        left += segment.Width;
    }
    return bar;
}

double AverageCourse(const CourseShares& shares) {
    double avg = 0;
    for (int r = 0; r < 6; ++r)
        avg += static_cast<double>(shares.SortedPercent[r]) * shares.SortedCourse[r] / 100;
    return avg;
}

int EntryScore(const CourseShares& shares, double abilityIndex) {
    if (shares.SortedPercent[0] + shares.SortedPercent[1] <= 0) return kNoCourseDataScore;
    // Ability 5000 gives f = 50; with a mean course of 1.25 the score is trunc(62.5) = 62.
    const double f = std::trunc(100 - abilityIndex / 100);
    return static_cast<int>(std::trunc(f * AverageCourse(shares)));
}

EntryPrediction PredictEntry(const std::array<int, 6>& entryScoreOfBoat) {
    EntryPrediction prediction;
    prediction.ScoreInCourse = entryScoreOfBoat;
    auto& boats = prediction.PredictedEntry;
    auto& scores = prediction.ScoreInCourse;
    for (int pass = 0; pass < 6; ++pass)
        for (int p = 0; p < 5; ++p)
            if (scores[p] > scores[p + 1]) {
                std::swap(scores[p], scores[p + 1]);
                std::swap(boats[p], boats[p + 1]);
            }

    double sum = 0;
    for (int s : scores) sum += s;
    const double mean = std::trunc(sum / 6);
    prediction.FirstDashCourse = mean;
    // Scores 10, 20, 30, 40, 50 and 60 have mean 35, so course 4 is the first above it and courses
    // 1 to 3 form the inner group. When every score equals the mean, none exceeds it, so
    // SplitCourse stays 0 and FirstDashCourse keeps the mean.
    for (int p = 1; p <= 6; ++p)
        if (scores[p - 1] > mean) {
            prediction.SplitCourse = p;
            prediction.FirstDashCourse = p;
            break;
        }
    return prediction;
}

EntryFormation DrawFormation(const EntryPrediction& prediction, bool fixedEntry) {
    EntryFormation formation;
    for (int p = 1; p <= 6; ++p) {
        // A fixed-entry race puts boat p in course p whatever the scores said.
        const int b = fixedEntry ? p : prediction.PredictedEntry[p - 1];
        // Only courses inside the split start at the slow left edge; with no split or a fixed
        // entry, every boat starts at the dash edge.
        const bool slow = !fixedEntry && prediction.SplitCourse != 0 && p < prediction.SplitCourse;
        // Rows are stored by boat, not by course; course 1 sits at 480 twips and course 6 at 2280.
        formation.FuneTop[b - 1] = kRowPitch * p + kRowOffset;
        formation.Fune1Left[b - 1] = slow ? kSlowLeft : kDashLeft;
    }
    return formation;
}

}  // namespace ap
