#include "core/compatibility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "core/cycle_values.h"

namespace {

using bio::BirthDate;
using bio::Compatibility;
using bio::CompatibilityOf;
using bio::CyclePercent;

// Palm Biorhythms' "phase difference" as its page writes it: (200 / p) |mod(d, p) - p / 2|.
long double PhaseDifference(std::int64_t d, int p) {
    const long double rest = std::fmod(static_cast<long double>(d), static_cast<long double>(p));
    const long double mod = rest < 0 ? rest + p : rest;
    return 200.0L / p * std::fabs(mod - p / 2.0L);
}

TEST(CyclePercent, FollowsThePhaseDifferenceForBirthsYearsApartEitherWay) {
    for (const bio::CycleEntry& cycle : bio::kCycles) {
        const int period = cycle.period;
        for (std::int64_t d = -3000; d <= 3000; ++d) {
            EXPECT_EQ(CyclePercent(d, period), std::lround(PhaseDifference(d, period)))
                << d << " days apart, cycle " << period;
        }
    }
}

TEST(CyclePercent, HandCheckedCases) {
    EXPECT_EQ(CyclePercent(0, 28), 100);
    EXPECT_EQ(CyclePercent(28, 28), 100);
    EXPECT_EQ(CyclePercent(14, 28), 0);  // one at the top when the other is at the bottom
    EXPECT_EQ(CyclePercent(-14, 28), 0);
    EXPECT_EQ(CyclePercent(7, 28), 50);
    EXPECT_EQ(CyclePercent(-7, 28), 50);
    EXPECT_EQ(CyclePercent(11, 23), 4);  // 100 * 1 / 23 = 4.3
    EXPECT_EQ(CyclePercent(12, 23), 4);  // the same distance from the other side
    EXPECT_EQ(CyclePercent(1, 33), 94);  // 100 * 31 / 33 = 93.9
    EXPECT_EQ(CyclePercent(-32, 33), 94);
}

TEST(CompatibilityOf, TwoBirthsOfTheSameDayAreFullyInPhase) {
    const Compatibility same = CompatibilityOf({15, 6, 1980}, {15, 6, 1980});
    EXPECT_EQ(same.cycles[bio::kPhysical], 100);
    EXPECT_EQ(same.cycles[bio::kEmotional], 100);
    EXPECT_EQ(same.cycles[bio::kIntellectual], 100);
    EXPECT_EQ(same.overall, 100);
}

TEST(CompatibilityOf, AWorkedExample) {
    // 15 June 1990 and 20 September 1992 lie 828 days apart: 828 = 36 * 23, 828 mod 28 = 16 (12
    // days from in phase: 100 * 4 / 28 = 14.3), 828 mod 33 = 3 (100 * 27 / 33 = 81.8); the mean
    // of 100, 14.29 and 81.82 is 65.4.
    for (const auto& [a, b] : {std::pair<BirthDate, BirthDate>{{15, 6, 1990}, {20, 9, 1992}},
                               std::pair<BirthDate, BirthDate>{{20, 9, 1992}, {15, 6, 1990}}}) {
        const Compatibility c = CompatibilityOf(a, b);
        EXPECT_EQ(c.cycles[bio::kPhysical], 100);
        EXPECT_EQ(c.cycles[bio::kEmotional], 14);
        EXPECT_EQ(c.cycles[bio::kIntellectual], 82);
        EXPECT_EQ(c.overall, 65);
    }
}

TEST(CompatibilityOf, CountsTheDaysOnTheChartsCalendar) {
    // 1900 has a 29 February here: 28 February 1900 to 1 March 1900 is 2 days, and 23 days from
    // 28 February 1900 is 22 March, not the Gregorian 23rd.
    EXPECT_EQ(CompatibilityOf({28, 2, 1900}, {22, 3, 1900}).cycles[bio::kPhysical], 100);
    EXPECT_EQ(CompatibilityOf({28, 2, 1900}, {23, 3, 1900}).cycles[bio::kPhysical], 91);
    EXPECT_EQ(CompatibilityOf({28, 2, 1900}, {1, 3, 1900}).cycles[bio::kEmotional],
              CyclePercent(2, bio::kCycles[bio::kEmotional].period));
}

TEST(CompatibilityOf, EitherOrderAndTheMeanOfTheUnroundedShares) {
    for (std::int32_t year = 1960; year <= 1964; ++year) {
        for (std::int32_t month = 1; month <= 12; ++month) {
            for (std::int32_t day = 1; day <= 31; day += 3) {
                const BirthDate a{day, month, year};
                const BirthDate b{17, 5, 1962};
                const Compatibility ab = CompatibilityOf(a, b);
                const Compatibility ba = CompatibilityOf(b, a);
                EXPECT_EQ(ab.cycles, ba.cycles);
                EXPECT_EQ(ab.overall, ba.overall);
                const std::int64_t d = bio::CountDayOfLife(a, 17, 5, 1962);
                const long double mean =
                    (PhaseDifference(d, 23) + PhaseDifference(d, 28) + PhaseDifference(d, 33)) / 3;
                EXPECT_EQ(ab.overall, std::lround(mean)) << d << " days apart";
                EXPECT_EQ(ab.cycles[bio::kPhysical], std::lround(PhaseDifference(d, 23)));
            }
        }
    }
}

}  // namespace
