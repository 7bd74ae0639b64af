/*
 * Places each boat on the start and development pictures and names the tactic of each course. The
 * first pass goes by boat and sets the start position from the course the entry predicts for that
 * boat. The second pass goes by course: it adds the motor rate and the run-up, then compares each
 * boat with the one just inside it, which the previous iteration has already placed. It needs
 * PredictedEntry to hold boats 1..6.
 */
#include "forecast/start_development.h"

#include <cmath>

#include "core/text.h"

namespace ap {

int PredictedCourseOf(const EntryPrediction& prediction, int boat) {
    for (int p = 1; p <= 6; ++p)
        if (prediction.PredictedEntry[p - 1] == boat) return p;
    return 0;
}

double StartLeft(std::u16string_view courseStartDigits, std::u16string_view aStartCaption) {
    const double t = ReadNumber(courseStartDigits);
    const double s = ReadNumber(aStartCaption);
    // Digits "17" with caption " 0.17" give trunc(17.085) / 10 = 1.7 and a left of 2160 - 285.6 =
    // 1874.4. Digits that read 0 give x = 0 for any caption under 2 s, so x becomes 4 and the left
    // is 1488.
    double x = std::trunc(t + s / 2) / 10;
    if (x == 0) x = kNoStartDataTenths;
    return kStartLineRight - kStartStep * x;
}

std::u16string TacticOf(double d) {
    if (d < 10) return u"差し";
    if (d < 30) return u"自在";
    return u"捲り";
}

StartDevelopment DrawStartAndDevelopment(const EntryPrediction& prediction,
                                         const std::array<RacerJoin, 6>& racers,
                                         const std::array<std::u16string, 6>& motorRates) {
    StartDevelopment picture;
    for (int b = 1; b <= 6; ++b) {
        const RacerJoin& racer = racers[b - 1];
        const int course = PredictedCourseOf(prediction, b);
        const std::u16string noDigits;
        const std::u16string& digits = course > 0 ? racer.CourseAverageStartDigits[course - 1] : noDigits;
        picture.Fune2Left[b - 1] = StartLeft(digits, racer.A_Start);
    }

    for (int p = 1; p <= 6; ++p) {
        const int b = prediction.PredictedEntry[p - 1];
        const double m = ReadNumber(motorRates[b - 1]);
        double left = picture.Fune2Left[b - 1] + 10 * m - 1000;
        if (prediction.SplitCourse == 0 || p >= prediction.SplitCourse) left += kDashGroupLead;
        picture.Fune3Left[b - 1] = left;
        if (p == 1) {
            picture.Comment[0] = u"逃げ";
            continue;
        }
        const int inner = prediction.PredictedEntry[p - 2];
        picture.Comment[p - 1] = TacticOf(left - picture.Fune3Left[inner - 1]);
    }
    return picture;
}

}  // namespace ap
