#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/critical_days.h"
#include "core/cycle_table.h"
#include "core/day_counting.h"

namespace bio {

// A day of the chart's calendar (every year divisible by 4 a leap year).
struct CalendarDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};

inline bool operator==(const CalendarDate& a, const CalendarDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Whether the date is one of the chart's calendar: month 1 to 12 and a day of that month.
bool IsCalendarDate(const CalendarDate& date);

// The day after a calendar date.
CalendarDate NextDay(const CalendarDate& date);

// Days from `from` to `to`, both counted: 1 for the same day, 0 or less when `to` comes first.
std::int64_t DaysFromTo(const CalendarDate& from, const CalendarDate& to);

// The table values and critical days of `count` consecutive days from `from`. Each day's values
// are those its month's chart shows, so the days of a month give that month's table; the
// critical days are numbered from 1 for `from`.
struct SpanDays {
    std::array<std::vector<std::int32_t>, kCycleCount> values;  // in the order of kCycles
    CriticalDays critical;
};

SpanDays SpanDaysOf(const BirthDate& birth, const CalendarDate& from, std::int32_t count);

}  // namespace bio
