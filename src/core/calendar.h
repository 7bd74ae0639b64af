// Calendar days of race days and the official files that name them.
//
// One date type, CalendarDate, for every floor that names a day (the back-test, the race history,
// the download, the windows): its "YYYY-MM-DD" texts, the day after, the days of a span, and the
// race history's yyyymmdd numbers, which are only the stored form of a CalendarDate.
//
// The official files name a day by six digits YYMMDD: the entry file bYYMMDD.lzh (its text
// BYYMMDD.TXT), the results file kYYMMDD.lzh (KYYMMDD.TXT). Two-digit years mean 2000 to 2099 in
// this program; this header is the one place that reads and writes them. The racer statistics file
// of a day is fanYYMM of the period in force on that day.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace ap {

struct CalendarDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    auto operator<=>(const CalendarDate&) const = default;
};

// Whether the date names a real day of the Gregorian calendar.
bool IsCalendarDay(const CalendarDate& date);
// "YYYY-MM-DD" of a real calendar day; nullopt for anything else.
std::optional<CalendarDate> ParseIsoDate(std::string_view text);
std::string IsoDateText(const CalendarDate& date);
// "2024/04/01", as the messages show a date.
std::u16string SlashDateText(const CalendarDate& date);
// The date as the number yyyymmdd (the race history's form).
inline int DateNumber(const CalendarDate& date) { return date.Year * 10000 + date.Month * 100 + date.Day; }
// The date of a yyyymmdd number; nullopt when it names no real day.
std::optional<CalendarDate> DateOfNumber(int yyyymmdd);
CalendarDate NextDay(const CalendarDate& date);
// The date `days` days after `date` (before it when negative).
CalendarDate AddDays(const CalendarDate& date, int days);
// Days since 1970-01-01 (negative before).
int DaysSinceEpoch(const CalendarDate& date);
// Days from `from` to `to`, both counted (0 when `to` is before `from`).
int DaysInSpan(const CalendarDate& from, const CalendarDate& to);
// The local calendar date now.
CalendarDate Today();

// ---------------------------------------------------------------------------------------------
// The days of the official files

// Two-digit years of file names mean these years.
inline constexpr int kFirstFileYear = 2000;
inline constexpr int kLastFileYear = 2099;

// The days the program names files of: from 2000-01-01 to a year past `today` (the same day of the
// next year, the 28th for the 29th of February), never past 2099-12-31.
CalendarDate FirstFileDay();
CalendarDate LastFileDay(const CalendarDate& today);
bool IsFileDay(const CalendarDate& date, const CalendarDate& today);
// "YYYY-MM-DD" of a file day; nullopt for another text or a day outside the range.
std::optional<CalendarDate> ParseFileDay(std::string_view text, const CalendarDate& today);
// "2000-01-01 から 2027-12-14 まで", the range in messages.
std::string FileDayRangeText(const CalendarDate& today);

// "240401" of a date of 2000..2099.
std::string YYMMDD(const CalendarDate& date);

enum class DayFileKind { Entry, Results };

// An official day file's name: its kind, its day, and whether it is the archive (.lzh) or the text
// (.txt), in any letter case.
struct DayFileName {
    DayFileKind Kind = DayFileKind::Entry;
    CalendarDate Day;
    bool Archive = false;
};
// "b240401.lzh", "K240401.TXT" ...; nullopt for any other name or a day that does not exist.
std::optional<DayFileName> ParseDayFileName(std::u16string_view name);
// The archive's name as the service publishes it: "b240401.lzh", "k240401.lzh".
std::u16string DayArchiveName(DayFileKind kind, const CalendarDate& date);

// The racer statistics period in force on a date: "fanYY04" for races of May to October of year
// Y, "fanYY10" for November and December, the "fan..10" of the year before for January to April.
struct RacerPeriod {
    int Year = 0;   // four digits
    int Month = 0;  // 4 or 10
    bool operator==(const RacerPeriod&) const = default;
};
RacerPeriod RacerPeriodFor(const CalendarDate& date);
// The period published before `period` (fanYY10 -> fanYY04 -> fan(YY-1)10).
RacerPeriod PreviousPeriod(RacerPeriod period);
// "fan2310": the racer file's name without its extension (.lzh for the archive, .txt for the text).
std::u16string RacerFileStem(RacerPeriod period);
// The period of a racer file name ("fan2310.lzh", "FAN2310.TXT", any letter case); nullopt for any
// other name.
std::optional<RacerPeriod> ParseRacerFileName(std::u16string_view name);

}  // namespace ap
