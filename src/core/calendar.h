// Calendar days of race days: their "YYYY-MM-DD" texts, the day after, the days of a span and the
// race history's yyyymmdd numbers. Every floor above that names a day (the back-test, the race
// history, the download) uses this one date.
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
// The date as the number yyyymmdd (the race history's form).
inline int DateNumber(const CalendarDate& date) { return date.Year * 10000 + date.Month * 100 + date.Day; }
CalendarDate NextDay(const CalendarDate& date);
// Days from `from` to `to`, both counted (0 when `to` is before `from`).
int DaysInSpan(const CalendarDate& from, const CalendarDate& to);

}  // namespace ap
