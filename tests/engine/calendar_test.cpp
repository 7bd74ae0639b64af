/*
 * Checks the calendar helpers that name and date the data files. They parse day-file names into a
 * day, kind and archive flag, map days to the half-year racer periods and their file stems, and
 * bound the days an official file can name. Plain date arithmetic and formatting are checked too.
 * Each table test traces its cases by name or date, so a failure names the row.
 */
#include "core/calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/text.h"

namespace {

using ap::CalendarDate;

TEST(Calendar, DayFileNamesAndTheirDays) {
    struct Case {
        const char16_t* name;
        std::optional<CalendarDate> day;  // nullopt: not a day file
        // Kind and archive are checked only for rows marked as archives; the other rows leave
        // these defaults.
        ap::DayFileKind kind = ap::DayFileKind::Entry;
        bool archive = false;
    } cases[] = {
        {u"b240401.lzh", CalendarDate{2024, 4, 1}, ap::DayFileKind::Entry, true},
        {u"B240401.TXT", CalendarDate{2024, 4, 1}, ap::DayFileKind::Entry, false},
        {u"k231231.LZH", CalendarDate{2023, 12, 31}, ap::DayFileKind::Results, true},
        {u"K991231.txt", CalendarDate{2099, 12, 31}, ap::DayFileKind::Results, false},  // two digits: 2000-2099
        {u"b000229.lzh", CalendarDate{2000, 2, 29}},                                   // 2000 was a leap year
        {u"b240229.lzh", CalendarDate{2024, 2, 29}},
        {u"b230229.lzh", std::nullopt},
        {u"b960229.lzh", CalendarDate{2096, 2, 29}},
        {u"b240431.lzh", std::nullopt},
        {u"b241301.lzh", std::nullopt},
        {u"b240400.lzh", std::nullopt},
        {u"x240401.lzh", std::nullopt},
        {u"b24040.lzh", std::nullopt},
        {u"b2404011.lzh", std::nullopt},
        {u"b24O401.lzh", std::nullopt},
        {u"b240401.zip", std::nullopt},
        {u"AP240401.TXT", std::nullopt},
        {u"fan2310.lzh", std::nullopt},
    };
    // Names parse regardless of letter case, as the upper-case rows show. The two-digit year
    // always means 2000 to 2099, so 96 is read as 2096, and that year's leap day is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(ap::ToUtf8(c.name));
        const std::optional<ap::DayFileName> f = ap::ParseDayFileName(c.name);
        // ASSERT ends the test on a mismatch, so *c.day is read only when both sides hold a day.
        ASSERT_EQ(f.has_value(), c.day.has_value());
        if (!f) continue;
        EXPECT_EQ(f->Day, *c.day);
        if (c.archive) {
            EXPECT_EQ(f->Kind, c.kind);
            EXPECT_TRUE(f->Archive);
            // The name built back from kind and day must equal the lower-cased input, so parsing
            // and naming round-trip.
            EXPECT_EQ(ap::DayArchiveName(c.kind, f->Day), ap::LowerAscii(std::u16string(c.name)));
        }
    }
    // YYMMDD pads every part to two digits and keeps only the last two digits of the year.
    EXPECT_EQ(ap::YYMMDD({2005, 3, 9}), "050309");
}

TEST(Calendar, RacerPeriodsAndTheirFiles) {
    struct Case {
        CalendarDate day;
        const char16_t* stem;
        const char16_t* before;
    } cases[] = {
        {{2024, 4, 30}, u"fan2310", u"fan2304"}, {{2024, 5, 1}, u"fan2404", u"fan2310"},
        {{2024, 10, 31}, u"fan2404", u"fan2310"}, {{2024, 11, 1}, u"fan2410", u"fan2404"},
        {{2024, 12, 31}, u"fan2410", u"fan2404"}, {{2000, 1, 1}, u"fan9910", u"fan9904"},
    };
    // From May through October the file in force is the April period's, and from November through
    // April it is the October period's. For example, a day in January 2000 gives stem 9910, and
    // the period before it is 9904, across the century.
    for (const Case& c : cases) {
        SCOPED_TRACE(ap::IsoDateText(c.day));
        const ap::RacerPeriod p = ap::RacerPeriodFor(c.day);
        EXPECT_EQ(ap::RacerFileStem(p), c.stem);
        EXPECT_EQ(ap::RacerFileStem(ap::PreviousPeriod(p)), c.before);
        // Every stem the table produces must parse back as a racer file name once .lzh is added.
        EXPECT_EQ(ap::ParseRacerFileName(std::u16string(c.stem) + u".lzh").has_value(), true);
    }
    // An upper-case name with a .TXT suffix is accepted and gives the period's year and month.
    EXPECT_EQ(ap::ParseRacerFileName(u"FAN2310.TXT"), (ap::RacerPeriod{2023, 10}));
    // Months other than 04 and 10, a short stem, another suffix or prefix, and a day-file name are
    // all refused.
    for (const char16_t* other : {u"fan2305.lzh", u"fan231.lzh", u"fan2310.zip", u"fun2310.lzh", u"b240401.lzh"})
        EXPECT_FALSE(ap::ParseRacerFileName(other)) << ap::ToUtf8(other);
}

// The days the official files name: from 2000 to a year past today.
TEST(Calendar, FileDaysAreBoundedByTheFilesOwnRange) {
    // Today is fixed, so the upper bound, one year past today, is known.
    const CalendarDate today{2026, 12, 14};
    struct Case {
        const char* text;
        bool accepted;
    } cases[] = {
        {"2000-01-01", true},  {"1999-12-31", false}, {"0001-01-01", false}, {"2027-12-14", true},
        {"2027-12-15", false}, {"2100-01-01", false}, {"9999-12-31", false}, {"2024-02-30", false},
        {"2024-4-01", false},  {"", false},
    };
    // Both ends are inclusive: a year past today is accepted and the next day refused. 2100 is
    // past what a two-digit year can name, and impossible days, unpadded months and empty text are
    // refused.
    for (const Case& c : cases) EXPECT_EQ(ap::ParseFileDay(c.text, today).has_value(), c.accepted) << c.text;
    EXPECT_EQ(ap::FileDayRangeText(today), "2000-01-01 から 2027-12-14 まで");
    // A year past a leap day lands on the last day of February. The window is also capped at the
    // last day a two-digit year can name.
    EXPECT_EQ(ap::LastFileDay({2024, 2, 29}), (CalendarDate{2025, 2, 28}));
    EXPECT_EQ(ap::LastFileDay({2099, 6, 1}), (CalendarDate{2099, 12, 31}));  // two-digit years end there
}

TEST(Calendar, NumbersAndDayCounts) {
    // DateOfNumber reads a YYYYMMDD integer and refuses an impossible date, zero included.
    EXPECT_EQ(ap::DateOfNumber(20240229), (CalendarDate{2024, 2, 29}));
    EXPECT_FALSE(ap::DateOfNumber(20230229));
    EXPECT_FALSE(ap::DateOfNumber(0));
    // Days are counted from the Unix epoch, and AddDays crosses month and year ends in either
    // direction.
    EXPECT_EQ(ap::DaysSinceEpoch({1970, 1, 1}), 0);
    EXPECT_EQ(ap::AddDays({2024, 2, 28}, 2), (CalendarDate{2024, 3, 1}));
    EXPECT_EQ(ap::AddDays({2024, 1, 1}, -1), (CalendarDate{2023, 12, 31}));
    EXPECT_EQ(ap::SlashDateText({2024, 4, 1}), u"2024/04/01");
}

}  // namespace
