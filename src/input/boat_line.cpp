/*
 * Cuts a boat line into its fixed-column fields as views into that line, copying nothing and
 * checking nothing, so a short line gives short or empty fields.
 */
#include "input/boat_line.h"

#include "core/text.h"

namespace ap {

BoatLineFields ReadBoatLine(std::u16string_view line) {
    BoatLineFields f;
    f.Number = MidView(line, 3, 4);
    f.Name = MidView(line, 7, 4);
    f.Age = MidView(line, 11, 2);
    f.Region = MidView(line, 13, 2);
    f.Weight = MidView(line, 15, 2);
    f.Class = MidView(line, 17, 2);
    f.NationalWin = MidView(line, 19, 5);
    f.NationalTopTwo = MidView(line, 24, 6);
    f.LocalWin = MidView(line, 30, 5);
    f.LocalTopTwo = MidView(line, 35, 6);
    f.MotorNo = MidView(line, 41, 3);
    f.MotorTopTwo = MidView(line, 44, 6);
    f.BoatNo = MidView(line, 50, 3);
    f.BoatTopTwo = MidView(line, 53, 6);
    f.Meeting = MidView(line, 60, 12);
    // Results re-cuts the span Meeting covers into two-character pieces: k=1 starts at column 60
    // and k=6 at 70, ending at 71 where Meeting ends.
    for (int k = 1; k <= 6; ++k) f.Results[k - 1] = MidView(line, 60 + 2 * (k - 1), 2);
    f.Hayami = MidView(line, 72, 2);
    return f;
}

std::u16string_view BoatLineNumber(std::u16string_view line) { return MidView(line, 3, 4); }

}  // namespace ap
