/*
 * Converts CalendarDate to and from std::chrono year_month_day for validity checks and day
 * arithmetic, and reads and writes the fixed-width digit forms of dates and of official file
 * names. Parsing goes through Digits, which yields -1 for any non-digit, and then through
 * IsCalendarDay, so every returned date is a real day. File-day checks bound dates by FirstFileDay
 * and by LastFileDay, which is computed from the caller's today.
 */
#include "core/calendar.h"

#include <time.h>

#include <chrono>
#include <cstdio>

#include "core/text.h"

namespace ap {

namespace {

namespace chr = std::chrono;

chr::year_month_day Ymd(const CalendarDate& d) {
    return chr::year_month_day{chr::year{d.Year}, chr::month{static_cast<unsigned>(d.Month)},
                               chr::day{static_cast<unsigned>(d.Day)}};
}

CalendarDate FromYmd(const chr::year_month_day& ymd) {
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// The value of `n` decimal digits at `from`; -1 when one of them is not a digit.
template <typename Text>
int Digits(const Text& text, size_t from, size_t n) {
    // Reading past the end of the text counts as a non-digit, so a short text fails instead of
    // being read out of range.
    int v = 0;
    for (size_t i = from; i < from + n; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + static_cast<int>(text[i] - '0');
    }
    return v;
}

// Whether `name` from `from` on is `lower` in any letter case.
bool EndsAs(std::u16string_view name, size_t from, std::u16string_view lower) {
    // The length check makes the suffix end the name: starting at 7 with ".lzh", the name must be
    // exactly 11 characters long.
    if (name.size() != from + lower.size()) return false;
    for (size_t i = 0; i < lower.size(); ++i)
        if (LowerAscii(name[from + i]) != lower[i]) return false;
    return true;
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

bool IsCalendarDay(const CalendarDate& date) { return Ymd(date).ok(); }

std::optional<CalendarDate> ParseIsoDate(std::string_view text) {
    // Only the exact form with four-, two- and two-digit fields passes; "2024-4-1" already fails
    // on its length.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const CalendarDate d{Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2)};
    // A negative year means Digits met a non-digit. A month or day of -1 is left to IsCalendarDay,
    // which rejects it.
    if (d.Year < 0 || !IsCalendarDay(d)) return std::nullopt;
    return d;
}

std::string IsoDateText(const CalendarDate& d) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    return text;
}

std::u16string SlashDateText(const CalendarDate& d) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", d.Year, d.Month, d.Day);
    return Ascii(text);
}

std::optional<CalendarDate> DateOfNumber(int n) {
    // Example: 20240401 gives {2024, 4, 1}, while 20240230 fails the calendar check.
    const CalendarDate d{n / 10000, n / 100 % 100, n % 100};
    if (n <= 0 || !IsCalendarDay(d)) return std::nullopt;
    return d;
}

CalendarDate NextDay(const CalendarDate& d) { return AddDays(d, 1); }

CalendarDate AddDays(const CalendarDate& d, int days) {
    // sys_days arithmetic carries across months and years: 2024-02-28 plus 2 gives 2024-03-01.
    return FromYmd(chr::sys_days{Ymd(d)} + chr::days{days});
}

int DaysSinceEpoch(const CalendarDate& d) {
    return static_cast<int>(chr::sys_days{Ymd(d)}.time_since_epoch().count());
}

int DaysInSpan(const CalendarDate& from, const CalendarDate& to) {
    // The +1 counts both ends: 2024-04-01 to 2024-04-03 gives 3, and the same day gives 1.
    const auto n = (chr::sys_days{Ymd(to)} - chr::sys_days{Ymd(from)}).count() + 1;
    return n > 0 ? static_cast<int>(n) : 0;
}

CalendarDate Today() {
    const time_t now = ::time(nullptr);
    // localtime_r fills this caller-owned struct instead of a shared one. tm_year counts from 1900
    // and tm_mon from 0, hence the additions.
    struct tm local {};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CalendarDate FirstFileDay() { return {kFirstFileYear, 1, 1}; }

CalendarDate LastFileDay(const CalendarDate& today) {
    // Example: a today of 2024-02-29 gives 2025-02-29, which is not a real day, so the result is
    // 2025-02-28.
    CalendarDate last{today.Year + 1, today.Month, today.Day};
    if (!IsCalendarDay(last)) last.Day = 28;  // the 29th of February of a leap year
    const CalendarDate end{kLastFileYear, 12, 31};
    return last < end ? last : end;
}

bool IsFileDay(const CalendarDate& date, const CalendarDate& today) {
    return IsCalendarDay(date) && date >= FirstFileDay() && date <= LastFileDay(today);
}

std::optional<CalendarDate> ParseFileDay(std::string_view text, const CalendarDate& today) {
    const std::optional<CalendarDate> d = ParseIsoDate(text);
    if (!d || !IsFileDay(*d, today)) return std::nullopt;
    return d;
}

std::string FileDayRangeText(const CalendarDate& today) {
    return IsoDateText(FirstFileDay()) + " から " + IsoDateText(LastFileDay(today)) + " まで";
}

std::string YYMMDD(const CalendarDate& d) {
    char text[48];
    // The double modulo keeps the two year digits non-negative even for a negative year.
    std::snprintf(text, sizeof text, "%02d%02d%02d", ((d.Year % 100) + 100) % 100, d.Month, d.Day);
    return text;
}

std::optional<DayFileName> ParseDayFileName(std::u16string_view name) {
    if (name.size() != 11) return std::nullopt;
    DayFileName f;
    // Example: "K240401.TXT" gives Results, 2024-04-01, not an archive; "b240401.zip" fails on its
    // extension.
    switch (LowerAscii(name[0])) {
        case u'b': f.Kind = DayFileKind::Entry; break;
        case u'k': f.Kind = DayFileKind::Results; break;
        default: return std::nullopt;
    }
    if (EndsAs(name, 7, u".lzh")) f.Archive = true;
    else if (!EndsAs(name, 7, u".txt")) return std::nullopt;
    const int yy = Digits(name, 1, 2), mm = Digits(name, 3, 2), dd = Digits(name, 5, 2);
    if (yy < 0 || mm < 0 || dd < 0) return std::nullopt;
    f.Day = {kFirstFileYear + yy, mm, dd};
    if (!IsCalendarDay(f.Day)) return std::nullopt;
    return f;
}

std::u16string DayArchiveName(DayFileKind kind, const CalendarDate& date) {
    return Ascii((kind == DayFileKind::Entry ? "b" : "k") + YYMMDD(date) + ".lzh");
}

RacerPeriod RacerPeriodFor(const CalendarDate& date) {
    // Example: 2024-03-15 gives {2023, 10}, 2024-06-01 gives {2024, 4}, and 2024-11-01 gives
    // {2024, 10}.
    if (date.Month >= 5 && date.Month <= 10) return {date.Year, 4};
    if (date.Month >= 11) return {date.Year, 10};
    return {date.Year - 1, 10};
}

RacerPeriod PreviousPeriod(RacerPeriod period) {
    if (period.Month == 10) return {period.Year, 4};
    return {period.Year - 1, 10};
}

std::u16string RacerFileStem(RacerPeriod period) {
    char text[48];
    std::snprintf(text, sizeof text, "fan%02d%02d", ((period.Year % 100) + 100) % 100, period.Month);
    return Ascii(text);
}

std::optional<RacerPeriod> ParseRacerFileName(std::u16string_view name) {
    // A name passes only with "fan" in any case, four digits and a .lzh or .txt suffix. The month
    // must also be 4 or 10, so "fan2306.txt" fails.
    if (name.size() != 11 || !EndsAs(name.substr(0, 3), 0, u"fan")) return std::nullopt;
    if (!EndsAs(name, 7, u".lzh") && !EndsAs(name, 7, u".txt")) return std::nullopt;
    const int yy = Digits(name, 3, 2), mm = Digits(name, 5, 2);
    if (yy < 0 || (mm != 4 && mm != 10)) return std::nullopt;
    return RacerPeriod{kFirstFileYear + yy, mm};
}

}  // namespace ap
