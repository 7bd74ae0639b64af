// One boat line of the race entry file: the racer's entry of one race, in fixed character columns
// (registration number 3-6, name 7-10, age 11-12, home region 13-14, weight 15-16, class 17-18,
// national win and top-two rates 19-23 and 24-29, the same at this venue 30-34 and 35-40, motor
// number and top-two rate 41-43 and 44-49, boat number and top-two rate 50-52 and 53-58, the
// results of this meeting so far 60-71 in six two-character entries, the racer's other race of the
// day 72-73).
//
// `ReadBoatLine` is the one place those columns are named: the race card, the member list, the
// forecast files, the racer count of a day and the race history read a boat line through it. The
// fields are views into the line as written (blanks included; shorter where the line is short),
// valid as long as the line they were read from.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/text.h"

namespace ap {

struct BoatLineFields {
    std::u16string_view Number;          // registration number, 4 characters
    std::u16string_view Name;            // name as the entry file writes it, 4 characters
    std::u16string_view Age;
    std::u16string_view Region;          // home region
    std::u16string_view Weight;
    std::u16string_view Class;
    std::u16string_view NationalWin;     // national win rate
    std::u16string_view NationalTopTwo;  // national top-two rate
    std::u16string_view LocalWin;        // win rate at this venue
    std::u16string_view LocalTopTwo;     // top-two rate at this venue
    std::u16string_view MotorNo;
    std::u16string_view MotorTopTwo;
    std::u16string_view BoatNo;
    std::u16string_view BoatTopTwo;
    std::u16string_view Meeting;                  // the twelve characters of this meeting's results
    std::array<std::u16string_view, 6> Results;   // the same, entry k-1 for the k-th result
    std::u16string_view Hayami;                   // the racer's other race of the day (早見)
};

BoatLineFields ReadBoatLine(std::u16string_view line);
template <TemporaryString T>
BoatLineFields ReadBoatLine(T&& line) = delete;

// The registration number alone (characters 3-6): empty on a line without a racer.
std::u16string_view BoatLineNumber(std::u16string_view line);
template <TemporaryString T>
std::u16string_view BoatLineNumber(T&& line) = delete;

}  // namespace ap
