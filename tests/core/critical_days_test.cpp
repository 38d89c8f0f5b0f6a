#include "core/critical_days.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/cycle_values.h"
#include "core/day_counting.h"

namespace {

using bio::CriticalDays;
using bio::CriticalDaysOf;
using bio::IsCriticalPosition;
using Days = std::vector<std::int32_t>;

// The sine in long double, with the zeros the periods put on whole and half days taken as zero.
long double Sine(long double t, int period) {
    const long double s = std::sin(2.0L * std::numbers::pi_v<long double> * t / period);
    return std::fabs(s) < 1e-12L ? 0.0L : s;
}

// Critical from the sine's values: zero on the day, or of the other sign on the next one.
bool CriticalBySine(std::int64_t n, int period) {
    const long double today = Sine(static_cast<long double>(n), period);
    const long double tomorrow = Sine(static_cast<long double>(n + 1), period);
    return today == 0.0L || (tomorrow != 0.0L && (today < 0.0L) != (tomorrow < 0.0L));
}

TEST(IsCriticalPosition, AgreesWithTheSineAtEveryPositionOfYearsBeforeAndAfterTheBirth) {
    for (const bio::CycleEntry& cycle : bio::kCycles) {
        const int period = cycle.period;
        for (std::int64_t n = -4000; n <= 4000; ++n) {
            EXPECT_EQ(IsCriticalPosition(n, period), CriticalBySine(n, period))
                << "position " << n << " of " << period;
        }
    }
}

TEST(IsCriticalPosition, MarksOneDayForEachZeroOfTheCurve) {
    // Two zeros a period: whole ones at 0, 14, 28 ... days for 28; for 23 and 33 every other
    // falls between two days (11.5, 16.5), and the day before it is the critical one.
    const std::vector<std::pair<int, Days>> zeros = {{23, {0, 11}}, {28, {0, 14}}, {33, {0, 16}}};
    for (const auto& [period, days] : zeros) {
        for (std::int64_t start = -3 * period; start <= 3 * period; start += period) {
            Days found;
            for (int k = 0; k < period; ++k) {
                if (IsCriticalPosition(start + k, period)) {
                    found.push_back(k);
                }
            }
            EXPECT_EQ(found, days) << "period " << period << " from " << start;
        }
    }
}

TEST(IsCriticalPosition, AroundTheBirthDay) {
    // The birth day starts all three at zero; the days next to it are none's, and the
    // positions before the birth mirror those after it on the crossing's other side.
    for (const bio::CycleEntry& cycle : bio::kCycles) {
        const int period = cycle.period;
        EXPECT_TRUE(IsCriticalPosition(0, period));
        EXPECT_FALSE(IsCriticalPosition(1, period));
        EXPECT_FALSE(IsCriticalPosition(-1, period));
        EXPECT_TRUE(IsCriticalPosition(-period, period));
    }
    EXPECT_TRUE(IsCriticalPosition(-12, 23));   // the zero at -11.5
    EXPECT_FALSE(IsCriticalPosition(-11, 23));  // its line runs on from below the axis
    EXPECT_TRUE(IsCriticalPosition(-14, 28));
    EXPECT_TRUE(IsCriticalPosition(-17, 33));  // the zero at -16.5
    EXPECT_FALSE(IsCriticalPosition(-16, 33));
}

struct MonthCase {
    bio::BirthDate birth;
    std::int32_t month, year;
    Days physical, emotional, intellectual, doubled, triple;
};

std::ostream& operator<<(std::ostream& os, const MonthCase& c) {
    return os << c.birth.day << "." << c.birth.month << "." << c.birth.year << " in " << c.month
              << "/" << c.year;
}

class MonthCriticalDays : public testing::TestWithParam<MonthCase> {};

TEST_P(MonthCriticalDays, FromTheChartsPhases) {
    const MonthCase& c = GetParam();
    const bio::PeriodDays days = bio::ComputePeriodDays(c.birth, c.month, c.year);
    const CriticalDays found =
        CriticalDaysOf({days.phases[0], days.phases[1], days.phases[2]}, days.daysInMonth);
    EXPECT_EQ(found.cycles[bio::kPhysical], c.physical);
    EXPECT_EQ(found.cycles[bio::kEmotional], c.emotional);
    EXPECT_EQ(found.cycles[bio::kIntellectual], c.intellectual);
    EXPECT_EQ(found.doubled, c.doubled);
    EXPECT_EQ(found.triple, c.triple);
}

// Counted apart with exact fractions: zeros at m P / 2 in [n, n + 1), n the Gregorian day count.
INSTANTIATE_TEST_SUITE_P(
    Months, MonthCriticalDays,
    testing::Values(
        // The birth month: the birth day is triple, the days before it have negative counts.
        MonthCase{{15, 6, 1980}, 6, 1980, {3, 15, 26}, {1, 15, 29}, {15}, {}, {15}},
        // A month before the birth, none double or triple.
        MonthCase{{15, 6, 1980}, 3, 1980, {3, 15, 26}, {9, 23}, {8, 24}, {}, {}},
        MonthCase{{20, 3, 1990}, 1, 1990, {10, 21}, {9, 23}, {13, 29}, {}, {}},
        // Before the birth year, with a double day.
        MonthCase{{20, 3, 1990}, 5, 1989, {2, 13, 25}, {2, 16, 30}, {10, 27}, {2}, {}},
        // A triple day 7210 days after the birth.
        MonthCase{{15, 6, 1980}, 3, 2000, {1, 12, 24}, {12, 26}, {12, 29}, {}, {12}},
        MonthCase{{15, 6, 1980}, 10, 1980, {8, 19, 31}, {5, 19}, {8, 25}, {8, 19}, {}},
        MonthCase{{15, 6, 1980}, 5, 1981, {3, 14, 26}, {3, 17, 31}, {11, 27}, {3}, {}},
        // February of a leap year and of a common one.
        MonthCase{{20, 1, 1984}, 2, 1984, {12, 23}, {3, 17}, {5, 22}, {}, {}},
        MonthCase{{1, 1, 1999}, 2, 1999, {4, 16, 27}, {12, 26}, {3, 19}, {}, {}}));

TEST(MonthCriticalDays, AgreeWithTheLinesTheChartDraws) {
    // A day is critical where the line from its point to the next day's starts on the zero line
    // or crosses it; the chart rounds the points to pixels 10 to a unit around row 216.
    const bio::BirthDate birth{29, 2, 1980};
    for (std::int32_t year = 1980; year <= 1983; ++year) {
        for (std::int32_t month = 1; month <= 12; ++month) {
            const bio::PeriodDays days = bio::ComputePeriodDays(birth, month, year);
            const bio::PerCycle& phases = days.phases;
            const CriticalDays found =
                CriticalDaysOf({phases[0], phases[1], phases[2]}, days.daysInMonth);
            for (std::size_t cycle = 0; cycle < 3; ++cycle) {
                const int period = bio::kCycles[cycle].period;
                Days drawn;
                for (std::int32_t day = 1; day <= days.daysInMonth; ++day) {
                    const int from = bio::CurveY(phases[cycle] + day - 1, period, 216, 10) - 216;
                    const int to = bio::CurveY(phases[cycle] + day, period, 216, 10) - 216;
                    if (from == 0 || (from < 0 && to > 0) || (from > 0 && to < 0)) {
                        drawn.push_back(day);
                    }
                }
                EXPECT_EQ(found.cycles[cycle], drawn)
                    << month << "/" << year << " cycle " << period;
            }
        }
    }
}

TEST(CriticalDaysOf, NoDaysNoLists) {
    const CriticalDays none = CriticalDaysOf({0, 0, 0}, 0);
    EXPECT_TRUE(none.cycles[0].empty() && none.cycles[1].empty() && none.cycles[2].empty() &&
                none.doubled.empty() && none.triple.empty());
}

}  // namespace
