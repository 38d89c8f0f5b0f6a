#include "core/day_counting.h"

#include <array>

namespace bio {

namespace {

constexpr std::array<std::int32_t, 12> kMonthLength = {31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
constexpr std::array<std::int32_t, 12> kRestOfYear = {365, 334, 306, 275, 245, 214,
                                                      184, 153, 122, 92,  61,  31};

bool IsMonth(std::int32_t month) {
    return month >= 1 && month <= 12;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t YearLength(std::int64_t year) {
    return IsLeapYear(year) ? 366 : 365;
}

// Days from a fixed origin to 1 January of `year`, in closed form so that any year is prompt.
std::int64_t DaysBeforeYear(std::int64_t year) {
    // Leap years X < year: the multiples of 4 below `year`.
    return 365 * year + FloorDiv(year + 3, 4);
}

// Serial day number of a date; a day beyond the end of its month simply counts on.
std::int64_t Serial(std::int64_t year, std::int32_t month, std::int64_t day) {
    return DaysBeforeYear(year) + (YearLength(year) - RestOfYear(month, year)) + day;
}

}  // namespace

bool IsLeapYear(std::int64_t year) {
    return year % 4 == 0;
}

std::int32_t MonthLength(std::int32_t month) {
    return IsMonth(month) ? kMonthLength[static_cast<std::size_t>(month - 1)] : 0;
}

std::int32_t MonthLengthIn(std::int32_t month, std::int64_t year) {
    return (month == 2 && IsLeapYear(year)) ? 29 : MonthLength(month);
}

std::int32_t RestOfYear(std::int32_t month, std::int64_t year) {
    if (!IsMonth(month)) {
        return 0;
    }
    const std::int32_t rest = kRestOfYear[static_cast<std::size_t>(month - 1)];
    return (month <= 2 && IsLeapYear(year)) ? rest + 1 : rest;
}

BirthDate BirthDateOf(const CalcState& state) {
    return {state.BirthDay, state.BirthMonth, state.BirthYear};
}

BirthDateFault BirthDateFaultOf(const BirthDate& birth) {
    if (!IsMonth(birth.month)) {
        return BirthDateFault::Month;
    }
    if (birth.day < 1 || birth.day > 31) {
        return BirthDateFault::Day;
    }
    return BirthDateFault::None;
}

std::int64_t DaysToYearEnd(const BirthDate& birth, std::int64_t year) {
    // The sum of the year lengths after the birth year up to `year`, plus the rest of the birth
    // year, is the distance between the two serial days.
    return Serial(year, 12, 31) - Serial(birth.year, birth.month, birth.day);
}

PeriodDays ComputePeriodDays(const BirthDate& birth, std::int32_t periodMonth,
                             std::int32_t periodYear) {
    PeriodDays result;
    result.dayNumber = DaysToYearEnd(birth, periodYear) - RestOfYear(periodMonth, periodYear) + 1;
    result.daysInMonth = MonthLengthIn(periodMonth, periodYear);
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        result.phases[cycle] = static_cast<std::int32_t>(result.dayNumber % kCycles[cycle].period);
    }
    return result;
}

PeriodDays PeriodDaysOf(const CalcState& state) {
    return {state.DaysInMonth, state.DayNumber, PhasesOf(state)};
}

void CountPeriodDays(CalcState& state) {
    const PeriodDays days =
        ComputePeriodDays(BirthDateOf(state), state.PeriodMonth, state.PeriodYear);
    state.DayNumber = days.dayNumber;
    if (IsMonth(state.PeriodMonth)) {
        state.DaysInMonth = days.daysInMonth;
    }
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        state.*kCycles[cycle].phase = days.phases[cycle];
    }
}

std::int64_t CountDayOfLife(const BirthDate& birth, std::int32_t day, std::int32_t month,
                            std::int64_t year) {
    return Serial(year, month, day) - Serial(birth.year, birth.month, birth.day);
}

}  // namespace bio
