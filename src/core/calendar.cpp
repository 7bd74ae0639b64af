#include "core/calendar.h"

#include <chrono>
#include <cstdio>

namespace ap {

namespace {

std::chrono::year_month_day Ymd(const CalendarDate& d) {
    return std::chrono::year_month_day{std::chrono::year{d.Year}, std::chrono::month{static_cast<unsigned>(d.Month)},
                                       std::chrono::day{static_cast<unsigned>(d.Day)}};
}

CalendarDate FromYmd(const std::chrono::year_month_day& ymd) {
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

}  // namespace

bool IsCalendarDay(const CalendarDate& date) { return Ymd(date).ok(); }

std::optional<CalendarDate> ParseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const auto number = [&](size_t from, size_t n) {
        int v = 0;
        for (size_t i = from; i < from + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const CalendarDate d{number(0, 4), number(5, 2), number(8, 2)};
    if (!IsCalendarDay(d)) return std::nullopt;
    return d;
}

std::string IsoDateText(const CalendarDate& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    return text;
}

CalendarDate NextDay(const CalendarDate& d) { return FromYmd(std::chrono::sys_days{Ymd(d)} + std::chrono::days{1}); }

int DaysInSpan(const CalendarDate& from, const CalendarDate& to) {
    const auto n = (std::chrono::sys_days{Ymd(to)} - std::chrono::sys_days{Ymd(from)}).count() + 1;
    return n > 0 ? static_cast<int>(n) : 0;
}

}  // namespace ap
