/*
 * Checks that ReadBoatLine cuts one racer's line from an entry file into fixed-column fields that
 * keep their leading blanks. A field the line only partly reaches keeps what exists, and the
 * fields past the line's end come back empty. BoatLineNumber is checked to give the number field
 * alone.
 */
#include "input/boat_line.h"

#include <gtest/gtest.h>

#include <string>

using namespace ap;

namespace {

// A boat line as the entry file writes it (the race card test's line of boat 3).
const std::u16string kLine =
    u"3 4321吉田　光48佐賀50A2 5.19 36.07 5.00 30.43 29 30.16 76 28.57 F 4 L 2 1  5 9";

TEST(BoatLine, EveryFieldIsItsColumns) {
    // Each expected view includes the field's leading blank, so the raw columns are compared, not
    // trimmed values.
    const BoatLineFields f = ReadBoatLine(kLine);
    const struct {
        const char* what;
        std::u16string_view got;
        std::u16string_view want;
    } cases[] = {
        {"number", f.Number, u"4321"},        {"name", f.Name, u"吉田　光"},
        {"age", f.Age, u"48"},                {"region", f.Region, u"佐賀"},
        {"weight", f.Weight, u"50"},          {"class", f.Class, u"A2"},
        {"national win", f.NationalWin, u" 5.19"},  {"national top two", f.NationalTopTwo, u" 36.07"},
        {"local win", f.LocalWin, u" 5.00"},  {"local top two", f.LocalTopTwo, u" 30.43"},
        {"motor", f.MotorNo, u" 29"},         {"motor top two", f.MotorTopTwo, u" 30.16"},
        {"boat", f.BoatNo, u" 76"},           {"boat top two", f.BoatTopTwo, u" 28.57"},
        {"meeting", f.Meeting, u"F 4 L 2 1  5"}, {"result 1", f.Results[0], u"F "},
        {"result 2", f.Results[1], u"4 "},    {"result 6", f.Results[5], u" 5"},
        {"hayami", f.Hayami, u" 9"},
    };
    // The streamed field name tells which of the nineteen rows failed.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(BoatLineNumber(kLine), u"4321");
}

TEST(BoatLine, ShortLinesGiveWhatExists) {
    // A line that ends inside the motor columns, one without a racer, and none at all.
    const std::u16string shortLine = kLine.substr(0, 42);
    // Cutting at 42 code units ends the line two characters into the three-character motor field,
    // so it holds " 2" and every field after it is empty.
    const BoatLineFields cut = ReadBoatLine(shortLine);
    EXPECT_EQ(cut.MotorNo, u" 2");
    EXPECT_EQ(cut.MotorTopTwo, u"");
    EXPECT_EQ(cut.Hayami, u"");
    // A single character does not reach the number's columns, which start after the boat digit and
    // a blank, so even the first field is empty.
    EXPECT_EQ(ReadBoatLine(u"4").Number, u"");
    EXPECT_EQ(BoatLineNumber(u""), u"");
}

}  // namespace
