#include "core/day_counting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace {

struct PeriodCase {
    bio::BirthDate birth;
    std::int32_t periodMonth, periodYear;
    std::int64_t dayNumber;
    std::int32_t daysInMonth, physical, emotional, intellectual;
};

std::ostream& operator<<(std::ostream& os, const PeriodCase& c) {
    return os << c.birth.day << "." << c.birth.month << "." << c.birth.year << " -> "
              << c.periodMonth << "/" << c.periodYear;
}

class CountPeriodDaysTable : public testing::TestWithParam<PeriodCase> {};

TEST_P(CountPeriodDaysTable, FillsTheState) {
    const PeriodCase& c = GetParam();
    bio::CalcState state;
    state.BirthDay = c.birth.day;
    state.BirthMonth = c.birth.month;
    state.BirthYear = c.birth.year;
    state.PeriodMonth = c.periodMonth;
    state.PeriodYear = c.periodYear;
    bio::CountPeriodDays(state);
    EXPECT_EQ(state.DayNumber, c.dayNumber);
    EXPECT_EQ(state.DaysInMonth, c.daysInMonth);
    EXPECT_EQ(state.PhasePhysical, c.physical);
    EXPECT_EQ(state.PhaseEmotional, c.emotional);
    EXPECT_EQ(state.PhaseIntellectual, c.intellectual);
}

INSTANTIATE_TEST_SUITE_P(PublishedTable, CountPeriodDaysTable,
                         testing::Values(PeriodCase{{15, 6, 1980}, 3, 2000, 7199, 31, 0, 3, 5},
                                         PeriodCase{{10, 2, 1980}, 3, 1981, 385, 31, 17, 21, 22},
                                         PeriodCase{{29, 2, 1980}, 3, 1980, 1, 31, 1, 1, 1},
                                         PeriodCase{{20, 1, 1984}, 2, 1984, 12, 29, 12, 12, 12},
                                         PeriodCase{{1, 1, 1999}, 2, 1999, 31, 28, 8, 3, 31},
                                         PeriodCase{{1, 3, 2000}, 3, 2000, 0, 31, 0, 0, 0},
                                         PeriodCase{{31, 12, 1999}, 1, 2000, 1, 31, 1, 1, 1},
                                         PeriodCase{{15, 6, 1980}, 6, 1980, -14, 30, -14, -14, -14},
                                         PeriodCase{{15, 6, 1980}, 3, 1980, -106, 31, -14, -22, -7},
                                         PeriodCase{{20, 3, 1990}, 1, 1990, -78, 31, -9, -22, -12},
                                         PeriodCase{{31, 4, 1990}, 5, 1990, 0, 31, 0, 0, 0},
                                         PeriodCase{{31, 2, 1981}, 3, 1981, -2, 31, -2, -2, -2},
                                         PeriodCase{{31, 2, 1980}, 3, 1980, -1, 31, -1, -1, -1},
                                         PeriodCase{{15, 1, 1900}, 3, 1900, 46, 31, 0, 18, 13},
                                         PeriodCase{{15, 1, 1900}, 1, 2000, 36511, 31, 10, 27, 13},
                                         PeriodCase{{31, 12, 1899}, 1, 1901, 367, 31, 22, 3, 4},
                                         PeriodCase{{1, 1, 2000}, 2, 2100, 36556, 29, 9, 16, 25}));

// Beyond year 9999 the counts stay exact: 4 years are always 1461 days in this calendar.
INSTANTIATE_TEST_SUITE_P(FarYears, CountPeriodDaysTable,
                         testing::Values(PeriodCase{{1, 1, 0},
                                                    1,
                                                    400000000,
                                                    146100000000,
                                                    31,
                                                    static_cast<std::int32_t>(146100000000 % 23),
                                                    static_cast<std::int32_t>(146100000000 % 28),
                                                    static_cast<std::int32_t>(146100000000 % 33)},
                                         PeriodCase{{1, 1, 2147483644},
                                                    1,
                                                    2147483647,
                                                    1461 - 365,
                                                    31,
                                                    (1461 - 365) % 23,
                                                    (1461 - 365) % 28,
                                                    (1461 - 365) % 33}));

TEST(CountPeriodDays, LargestYearsAreQuickAndDoNotOverflow) {
    bio::CalcState state;
    state.BirthDay = 31;
    state.BirthMonth = 12;
    state.BirthYear = 0;
    state.PeriodMonth = 12;
    state.PeriodYear = std::numeric_limits<std::int32_t>::max();
    bio::CountPeriodDays(state);
    // Whole years 1..2^31-1, 537 million of them leap, minus the December of the last one.
    const std::int64_t years = std::numeric_limits<std::int32_t>::max();
    const std::int64_t expected = years * 365 + years / 4 - 31 + 1;
    EXPECT_EQ(state.DayNumber, expected);
    EXPECT_EQ(state.PhasePhysical, expected % 23);
}

struct LifeCase {
    bio::BirthDate birth;
    std::int32_t day, month, year;
    std::int64_t dayOfLife;
};

std::ostream& operator<<(std::ostream& os, const LifeCase& c) {
    return os << c.birth.day << "." << c.birth.month << "." << c.birth.year << " to " << c.day
              << "." << c.month << "." << c.year;
}

class CountDayOfLifeTable : public testing::TestWithParam<LifeCase> {};

TEST_P(CountDayOfLifeTable, CountsTheDays) {
    const LifeCase& c = GetParam();
    EXPECT_EQ(bio::CountDayOfLife(c.birth, c.day, c.month, c.year), c.dayOfLife);
}

INSTANTIATE_TEST_SUITE_P(PublishedTable, CountDayOfLifeTable,
                         testing::Values(LifeCase{{15, 6, 1980}, 1, 6, 2024, 16057},
                                         LifeCase{{15, 6, 1980}, 15, 6, 2024, 16071},
                                         LifeCase{{1, 1, 2000}, 1, 1, 2000, 0},
                                         LifeCase{{1, 1, 2000}, 1, 3, 2000, 60},
                                         LifeCase{{28, 2, 1900}, 1, 3, 1900, 2}));

// A birth after today gives the signed distance, not the difference within the two years.
INSTANTIATE_TEST_SUITE_P(
    BirthAfterToday, CountDayOfLifeTable,
    testing::Values(LifeCase{{1, 1, 2030}, 1, 6, 2024, 152 - (366 + 365 + 365 + 365 + 366 + 365)},
                    LifeCase{{2, 6, 2024}, 1, 6, 2024, -1},
                    LifeCase{{31, 12, 2024}, 30, 12, 2024, -1}));

TEST(Calendar, EveryFourthYearIsLeapCenturiesIncluded) {
    EXPECT_TRUE(bio::IsLeapYear(1900));
    EXPECT_TRUE(bio::IsLeapYear(2000));
    EXPECT_TRUE(bio::IsLeapYear(2100));
    EXPECT_TRUE(bio::IsLeapYear(0));
    EXPECT_FALSE(bio::IsLeapYear(1999));
    EXPECT_EQ(bio::RestOfYear(1, 1900), 366);
    EXPECT_EQ(bio::RestOfYear(2, 2000), 335);
    EXPECT_EQ(bio::RestOfYear(3, 2000), 306);
    EXPECT_EQ(bio::RestOfYear(12, 2001), 31);
    EXPECT_EQ(bio::MonthLength(2), 28);
    EXPECT_EQ(bio::MonthLength(13), 0);
}

// The one rule for every birth date a request gives: the month first, then the day, which may
// run one day past its month's end in any month.
TEST(BirthDateFaultOf, MonthFirstThenAnyDayUpTo31) {
    using bio::BirthDateFault;
    const struct {
        bio::BirthDate birth;
        BirthDateFault fault;
    } cases[] = {
        {{15, 6, 1980}, BirthDateFault::None},  {{31, 2, 1981}, BirthDateFault::None},
        {{31, 4, 1990}, BirthDateFault::None},  {{1, 1, 0}, BirthDateFault::None},
        {{1, 12, 9999}, BirthDateFault::None},  {{0, 6, 1980}, BirthDateFault::Day},
        {{32, 1, 1980}, BirthDateFault::Day},   {{-1, 1, 1980}, BirthDateFault::Day},
        {{15, 0, 1980}, BirthDateFault::Month}, {{15, 13, 1980}, BirthDateFault::Month},
        {{0, 13, 1980}, BirthDateFault::Month}, {{99, 99, 1980}, BirthDateFault::Month},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bio::BirthDateFaultOf(c.birth), c.fault)
            << c.birth.day << "." << c.birth.month << "." << c.birth.year;
    }
}

TEST(Calendar, DaysToYearEndOfTheBirthYear) {
    EXPECT_EQ(bio::DaysToYearEnd({31, 12, 1999}, 1999), 0);
    EXPECT_EQ(bio::DaysToYearEnd({1, 1, 1999}, 1999), 364);
    EXPECT_EQ(bio::DaysToYearEnd({1, 1, 2000}, 2001), 365 + 365);
}

// Between 1 March 1900 and 28 February 2100 this calendar and the Gregorian one agree, so the
// standard library's civil calendar is an independent oracle there.
TEST(CountDayOfLife, AgreesWithTheCivilCalendarBetween1900And2100) {
    using namespace std::chrono;
    const sys_days first = year{1900} / March / 1;
    const sys_days last = year{2100} / February / 28;
    const int span = static_cast<int>((last - first).count());
    int checked = 0;
    // Co-prime strides give a dense sample of both dates without running the full square.
    for (int i = 0; i <= span; i += 37) {
        const sys_days birthDay = first + days{i};
        const year_month_day birth{birthDay};
        const bio::BirthDate b{static_cast<int>(static_cast<unsigned>(birth.day())),
                               static_cast<int>(static_cast<unsigned>(birth.month())),
                               static_cast<int>(birth.year())};
        for (int j = i % 53; j <= span; j += 53) {
            const sys_days todayDay = first + days{j};
            const year_month_day today{todayDay};
            const std::int64_t got =
                bio::CountDayOfLife(b, static_cast<int>(static_cast<unsigned>(today.day())),
                                    static_cast<int>(static_cast<unsigned>(today.month())),
                                    static_cast<int>(today.year()));
            ASSERT_EQ(got, (todayDay - birthDay).count())
                << "birth " << b.day << "." << b.month << "." << b.year << ", today "
                << static_cast<unsigned>(today.day()) << "." << static_cast<unsigned>(today.month())
                << "." << static_cast<int>(today.year());
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000000);
}

// Every birth day of every month, including days past the month's end, against the oracle.
TEST(CountDayOfLife, BirthDaysPastTheMonthEndCountOn) {
    using namespace std::chrono;
    for (int y : {1981, 1984}) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                const sys_days birthDay =
                    sys_days{year{y} / month{static_cast<unsigned>(m)} / 1} + days{d - 1};
                const sys_days today = year{2024} / June / 1;
                EXPECT_EQ(bio::CountDayOfLife({d, m, y}, 1, 6, 2024), (today - birthDay).count())
                    << d << "." << m << "." << y;
            }
        }
    }
}

}  // namespace
