/*
 * Joins a boat to its racer's statistics record and turns start timings and card rates into bar
 * widths and captions. JoinRacer copies the start, course, ability and start-count fields of the
 * first matching record. It then sizes the start bar from whatever A_Start ends up holding,
 * whether a record was found or not.
 */
#include "forecast/racer_join.h"

#include <algorithm>

#include "core/text.h"
#include "input/racer_file.h"

namespace ap {

std::u16string StartTimingCaption(std::u16string_view digits) {
    return u" 0." + Right(digits, 2);
}

double StartBarWidth(std::u16string_view aStartCaption) {
    // A caption " 0.17" gives 17 hundredths, a deduction of 578 and a width of 1237. A caption "
    // 0.31" gives 1922, which is clamped to 1815, so the bar has width 0.
    const double hundredths = 100 * ReadNumber(aStartCaption);
    const double deduction = std::clamp(2 * hundredths * hundredths, 0.0, kStartBarFull);
    return kStartBarFull - deduction;
}

RacerJoin JoinRacer(std::span<const RacerRecord> racers, std::u16string_view number) {
    RacerJoin join;
    join.Slot = FindRacerFirst(racers, number);
    if (join.Slot > 0) {
        const RacerRecord& record = racers[static_cast<size_t>(join.Slot - 1)];
        join.Found = true;
        join.A_Start = StartTimingCaption(record.AverageStartDigits());
        for (int k = 1; k <= 6; ++k) {
            join.CourseStarts[k - 1] = record.CourseStarts(k);
            join.CourseAverageStartDigits[k - 1] = record.CourseAverageStartDigits(k);
        }
        // The raw digits, not CurrentAbility(): scaling down and up again would not give back 5230.
        join.AbilityIndex = record.NumberField(171, 4);
        join.Starts = record.Starts();
    }
    join.A_STBar = StartBarWidth(join.A_Start);
    return join;
}

// A rate "35.50" gives 355 + 500 = 855 twips and the caption "35.50%".
double RateBarWidth(std::u16string_view rate) { return 10 * ReadNumber(rate) + kRateBarBase; }

std::u16string RateBarCaption(std::u16string_view rate) {
    return FormatNumber(ReadNumber(rate), u"#0.00") + u"%";
}

RateBars MotorAndBoatBars(std::u16string_view motorRate, std::u16string_view boatRate) {
    return {RateBarWidth(motorRate), RateBarCaption(motorRate), RateBarWidth(boatRate), RateBarCaption(boatRate)};
}

}  // namespace ap
