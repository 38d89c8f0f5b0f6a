#include "core/day_span.h"

#include "core/cycle_values.h"

namespace bio {

bool IsCalendarDate(const CalendarDate& date) {
    return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
           date.day <= MonthLengthIn(date.month, date.year);
}

CalendarDate NextDay(const CalendarDate& date) {
    if (date.day < MonthLengthIn(date.month, date.year)) {
        return {date.year, date.month, date.day + 1};
    }
    if (date.month < 12) {
        return {date.year, date.month + 1, 1};
    }
    return {date.year + 1, 1, 1};
}

std::int64_t DaysFromTo(const CalendarDate& from, const CalendarDate& to) {
    return CountDayOfLife(BirthDate{from.day, from.month, from.year}, to.day, to.month, to.year) +
           1;
}

SpanDays SpanDaysOf(const BirthDate& birth, const CalendarDate& from, std::int32_t count) {
    SpanDays result;
    const std::int64_t first = CountDayOfLife(birth, from.day, from.month, from.year);
    std::array<std::int64_t, kCycleCount> firsts;
    firsts.fill(first);
    result.critical = CriticalDaysOf(firsts, count);
    CalendarDate date = from;
    PeriodDays month = ComputePeriodDays(birth, date.month, date.year);
    for (std::int32_t k = 0; k < count; ++k) {
        if (k > 0) {
            date = NextDay(date);
            if (date.day == 1) {
                month = ComputePeriodDays(birth, date.month, date.year);
            }
        }
        // The month chart's positions: its truncated phase plus the day of the month less one.
        for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
            result.values[cycle].push_back(
                CycleValue(month.phases[cycle] + date.day - 1, kCycles[cycle].period));
        }
    }
    return result;
}

}  // namespace bio
