#pragma once

#include <cstdint>

#include "core/calc_state.h"
#include "core/cycle_table.h"

namespace bio {

// The chart's calendar: every year divisible by 4 is a leap year, 1900 and 2100 included. The
// published day counts of the program rely on this; it is deliberately not the Gregorian rule.
bool IsLeapYear(std::int64_t year);

// Days of a month (1..12) in a common year; 0 for any other month.
std::int32_t MonthLength(std::int32_t month);

// Days of a month (1..12) of `year`: February has 29 in a leap year; 0 for any other month.
std::int32_t MonthLengthIn(std::int32_t month, std::int64_t year);

// Days from the first of `month` to the last day of `year`, both counted; 0 for a month outside
// 1..12.
std::int32_t RestOfYear(std::int32_t month, std::int64_t year);

struct BirthDate {
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
};

BirthDate BirthDateOf(const CalcState& state);

// The rule a birth date breaks first: its month is 1 to 12, and its day 1 to 31 in every month,
// one beyond the end of its month counting on into the next. The same for every birth date a
// request gives, the partner's included.
enum class BirthDateFault {
    None,
    Month,
    Day,
};
BirthDateFault BirthDateFaultOf(const BirthDate& birth);

// Days from the birth date to the last day of `year` (for a year not before the birth year).
std::int64_t DaysToYearEnd(const BirthDate& birth, std::int64_t year);

struct PeriodDays {
    std::int32_t daysInMonth = 0;
    std::int64_t dayNumber = 0;
    PerCycle phases{};  // in the order of kCycles
};

// The counts of a chart month: days from the birth date to its first day, its length and the
// three cycle phases (remainders truncated toward zero).
PeriodDays ComputePeriodDays(const BirthDate& birth, std::int32_t periodMonth,
                             std::int32_t periodYear);

// The counts CountPeriodDays left in `state`.
PeriodDays PeriodDaysOf(const CalcState& state);

// Fills DaysInMonth, DayNumber and the phases of `state` for its period month. For a month
// outside 1..12 DaysInMonth keeps its value.
void CountPeriodDays(CalcState& state);

// Signed days from the birth date to the given date: 0 on the birth date, negative before it.
std::int64_t CountDayOfLife(const BirthDate& birth, std::int32_t day, std::int32_t month,
                            std::int64_t year);

}  // namespace bio
