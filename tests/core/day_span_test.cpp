#include "core/day_span.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/critical_days.h"
#include "core/cycle_values.h"
#include "core/day_counting.h"

namespace {

using bio::CalendarDate;
using bio::SpanDays;

TEST(CalendarDate, TakesTheDaysOfTheChartsCalendar) {
    EXPECT_TRUE(bio::IsCalendarDate({1900, 2, 29}));  // every fourth year is a leap year here
    EXPECT_TRUE(bio::IsCalendarDate({2024, 2, 29}));
    EXPECT_TRUE(bio::IsCalendarDate({2024, 12, 31}));
    EXPECT_FALSE(bio::IsCalendarDate({2023, 2, 29}));
    EXPECT_FALSE(bio::IsCalendarDate({2024, 4, 31}));
    EXPECT_FALSE(bio::IsCalendarDate({2024, 13, 1}));
    EXPECT_FALSE(bio::IsCalendarDate({2024, 0, 1}));
    EXPECT_FALSE(bio::IsCalendarDate({2024, 1, 0}));
}

TEST(CalendarDate, NextDayAcrossMonthsYearsAndLeapDays) {
    EXPECT_EQ(bio::NextDay({2024, 2, 28}), (CalendarDate{2024, 2, 29}));
    EXPECT_EQ(bio::NextDay({2024, 2, 29}), (CalendarDate{2024, 3, 1}));
    EXPECT_EQ(bio::NextDay({2023, 2, 28}), (CalendarDate{2023, 3, 1}));
    EXPECT_EQ(bio::NextDay({1900, 2, 28}), (CalendarDate{1900, 2, 29}));
    EXPECT_EQ(bio::NextDay({1999, 12, 31}), (CalendarDate{2000, 1, 1}));
    EXPECT_EQ(bio::NextDay({2024, 4, 30}), (CalendarDate{2024, 5, 1}));
}

TEST(DaysFromTo, CountsBothEnds) {
    EXPECT_EQ(bio::DaysFromTo({2024, 6, 1}, {2024, 6, 1}), 1);
    EXPECT_EQ(bio::DaysFromTo({2024, 2, 27}, {2024, 3, 2}), 5);  // across 29 February
    EXPECT_EQ(bio::DaysFromTo({2023, 2, 27}, {2023, 3, 2}), 4);
    EXPECT_EQ(bio::DaysFromTo({2024, 1, 1}, {2024, 12, 31}), 366);
    EXPECT_EQ(bio::DaysFromTo({2024, 6, 2}, {2024, 6, 1}), 0);
}

// The span over a whole year, cut into its months, against each month's table and critical days.
void ExpectMonthsOfYear(const bio::BirthDate& birth, std::int32_t year) {
    const std::int32_t length =
        static_cast<std::int32_t>(bio::DaysFromTo({year, 1, 1}, {year, 12, 31}));
    const SpanDays span = bio::SpanDaysOf(birth, {year, 1, 1}, length);
    std::int32_t offset = 0;
    for (std::int32_t month = 1; month <= 12; ++month) {
        const bio::PeriodDays days = bio::ComputePeriodDays(birth, month, year);
        const bio::PerCycle& phases = days.phases;
        for (std::size_t cycle = 0; cycle < 3; ++cycle) {
            const std::vector<std::int32_t> row =
                bio::ValueRowOf(phases[cycle], bio::kCycles[cycle].period, days.daysInMonth);
            const std::vector<std::int32_t> part(
                span.values[cycle].begin() + offset,
                span.values[cycle].begin() + offset + days.daysInMonth);
            EXPECT_EQ(part, row) << month << "/" << year << " cycle " << cycle;
        }
        const bio::CriticalDays monthly =
            bio::CriticalDaysOf({phases[0], phases[1], phases[2]}, days.daysInMonth);
        std::vector<std::int32_t> physical, triple;
        for (const std::int32_t day : span.critical.cycles[bio::kPhysical]) {
            if (day > offset && day <= offset + days.daysInMonth) {
                physical.push_back(day - offset);
            }
        }
        for (const std::int32_t day : span.critical.triple) {
            if (day > offset && day <= offset + days.daysInMonth) {
                triple.push_back(day - offset);
            }
        }
        EXPECT_EQ(physical, monthly.cycles[bio::kPhysical]) << month << "/" << year;
        EXPECT_EQ(triple, monthly.triple) << month << "/" << year;
        offset += days.daysInMonth;
    }
    EXPECT_EQ(offset, length);
}

TEST(SpanDaysOf, EveryMonthOfALeapYearAsItsChartShowsIt) {
    ExpectMonthsOfYear({15, 6, 1980}, 2024);
}

TEST(SpanDaysOf, EveryMonthOfTheBirthYearWithItsNegativeCounts) {
    // The months before the birth have negative phases, whose exact zeros the table shows on
    // their own side; the span follows the charts there too.
    ExpectMonthsOfYear({15, 6, 1980}, 1980);
    ExpectMonthsOfYear({30, 12, 1999}, 1999);
    ExpectMonthsOfYear({29, 2, 1900}, 1900);
}

TEST(SpanDaysOf, ABirthInsideTheSpan) {
    // 13 to 17 June 1980 for a birth on the 15th: the birth day is the third, triple.
    const SpanDays span = bio::SpanDaysOf({15, 6, 1980}, {1980, 6, 13}, 5);
    EXPECT_EQ(span.critical.triple, (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(span.critical.doubled.empty());
    EXPECT_EQ(span.values[0], (std::vector<std::int32_t>{-5, -3, 0, 2, 4}));
}

}  // namespace
