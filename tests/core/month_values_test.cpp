#include "core/month_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/critical_days.h"
#include "core/cycle_table.h"
#include "core/day_counting.h"
#include "tests/support/published_values.h"

namespace {

using bio::MonthValues;
using bio::MonthValuesOf;

constexpr bio::CurveScale kChart{216, 10};

std::vector<int> First(const std::vector<std::int32_t>& numbers, std::size_t count) {
    return {numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(count)};
}

TEST(MonthValuesOf, BirthOnTheFirstDayGivesThePublishedTableAndPoints) {
    const MonthValues month = MonthValuesOf({1, 3, 2000}, 3, 2000, kChart);
    EXPECT_EQ(month.days.dayNumber, 0);
    EXPECT_EQ(month.days.daysInMonth, 31);
    for (std::size_t cycle = 0; cycle < bio::kCycleCount; ++cycle) {
        ASSERT_EQ(month.values[cycle].size(), 31U);
        ASSERT_EQ(month.points[cycle].size(), 32U) << "days 0..31";
        EXPECT_EQ(First(month.values[cycle], 8), bio::test::kBirthMonthValues[cycle]) << cycle;
        EXPECT_EQ(First(month.points[cycle], 9), bio::test::kBirthMonthPoints[cycle]) << cycle;
    }
}

TEST(MonthValuesOf, Phases035AsTheTableShowsThem) {
    const MonthValues month = MonthValuesOf({15, 6, 1980}, 3, 2000, kChart);
    EXPECT_EQ(month.days.dayNumber, bio::test::kDay7199);
    EXPECT_EQ(month.days.phases, (bio::PerCycle{0, 3, 5}));
    EXPECT_EQ(First(month.values[bio::kEmotional], 5), bio::test::kPhase3EmotionalValues);
    EXPECT_EQ(First(month.points[bio::kEmotional], 6).back(), 126);
    EXPECT_EQ(First(month.values[bio::kIntellectual], 5), bio::test::kPhase5IntellectualValues);
}

// The counts a month is drawn from (CountPeriodDays in CalcState) give the values the birth date
// and the period give, for months before and after the birth and for February of both kinds.
TEST(MonthValuesOf, TheCountsOfTheStateGiveTheValuesOfTheDate) {
    const bio::BirthDate birth{31, 12, 1999};
    for (std::int32_t year = 1999; year <= 2001; ++year) {
        for (std::int32_t month = 1; month <= 12; ++month) {
            bio::CalcState state;
            state.BirthDay = birth.day;
            state.BirthMonth = birth.month;
            state.BirthYear = birth.year;
            state.PeriodMonth = month;
            state.PeriodYear = year;
            bio::CountPeriodDays(state);
            const MonthValues fromState = MonthValuesOf(bio::PeriodDaysOf(state), kChart);
            const MonthValues fromDate = MonthValuesOf(birth, month, year, kChart);
            EXPECT_EQ(fromState.values, fromDate.values) << month << "/" << year;
            EXPECT_EQ(fromState.points, fromDate.points) << month << "/" << year;
            EXPECT_EQ(fromState.critical.cycles, fromDate.critical.cycles) << month << "/" << year;
            const bio::CriticalDays critical = bio::CriticalDaysOf(
                {fromDate.days.phases[0], fromDate.days.phases[1], fromDate.days.phases[2]},
                fromDate.days.daysInMonth);
            EXPECT_EQ(fromDate.critical.cycles, critical.cycles);
            EXPECT_EQ(fromDate.critical.doubled, critical.doubled);
            EXPECT_EQ(fromDate.critical.triple, critical.triple);
        }
    }
}

TEST(CycleTable, PeriodsAndPhasesInDrawingOrder) {
    // The periods the chart is drawn with, each phase in its own member of CalcState.
    EXPECT_EQ(bio::kCycles[bio::kPhysical].period, 23);
    EXPECT_EQ(bio::kCycles[bio::kEmotional].period, 28);
    EXPECT_EQ(bio::kCycles[bio::kIntellectual].period, 33);
    bio::CalcState state;
    state.PhasePhysical = 1;
    state.PhaseEmotional = 2;
    state.PhaseIntellectual = 3;
    EXPECT_EQ(bio::PhasesOf(state), (bio::PerCycle{1, 2, 3}));
}

}  // namespace
