#include "core/cycle_values.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/published_values.h"

namespace {

using bio::CycleValue;

struct CrossingCase {
    int n;
    int period;
    int value;
};

class ZeroCrossings : public testing::TestWithParam<CrossingCase> {};

TEST_P(ZeroCrossings, ShowTheValueBeyondTheCrossingAwayFromZero) {
    const CrossingCase& c = GetParam();
    EXPECT_EQ(CycleValue(c.n, c.period), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    AllThatOccur, ZeroCrossings,
    testing::Values(CrossingCase{0, 23, 0}, CrossingCase{23, 23, 0}, CrossingCase{46, 23, 0},
                    CrossingCase{-14, 28, 0}, CrossingCase{0, 28, 0}, CrossingCase{28, 28, 0},
                    CrossingCase{56, 28, 0}, CrossingCase{14, 28, -1}, CrossingCase{42, 28, -1},
                    CrossingCase{0, 33, 0}, CrossingCase{33, 33, 0},
                    // Next to the crossings the ordinary values.
                    CrossingCase{13, 28, 2}, CrossingCase{15, 28, -3}, CrossingCase{-13, 28, -3},
                    CrossingCase{-15, 28, 2}, CrossingCase{22, 23, -3}, CrossingCase{1, 23, 2},
                    CrossingCase{-1, 33, -2}));

TEST(CycleValue, PeaksAtNineOnlyWhereTheEmotionalSineIsExactlyOne) {
    for (const int period : {23, 28, 33}) {
        for (int n = -(period - 1); n <= period + 29; ++n) {
            const int value = CycleValue(n, period);
            EXPECT_GE(value, -9) << n << "/" << period;
            const bool peak = period == 28 && (n == 7 || n == 35 || n == -21);
            EXPECT_EQ(value == 9, peak) << n << "/" << period;
        }
    }
}

TEST(CycleValue, TableOfTheBirthMonth) {
    EXPECT_EQ(bio::ValueRowOf(0, 23, 8), bio::test::kBirthMonthValues[0]);
    EXPECT_EQ(bio::ValueRowOf(0, 28, 8), bio::test::kBirthMonthValues[1]);
    EXPECT_EQ(bio::ValueRowOf(0, 33, 8), bio::test::kBirthMonthValues[2]);
}

TEST(CurveY, PointsOfTheBirthMonthIncludingDayZero) {
    EXPECT_EQ(bio::CurvePointsOf(0, 23, 8, 216, 10), bio::test::kBirthMonthPoints[0]);
    EXPECT_EQ(bio::CurvePointsOf(0, 28, 8, 216, 10), bio::test::kBirthMonthPoints[1]);
    EXPECT_EQ(bio::CurvePointsOf(0, 33, 8, 216, 10), bio::test::kBirthMonthPoints[2]);
}

TEST(CurveY, StaysBetweenTheExtremeTicksAndCrossesAtTheZeroLine) {
    for (const int period : {23, 28, 33}) {
        for (int n = -(period - 1); n <= period + 30; ++n) {
            const int y = bio::CurveY(n, period, 216, 10);
            EXPECT_GE(y, 126);
            EXPECT_LE(y, 306);
            if ((2 * n) % period == 0) {
                EXPECT_EQ(y, 216) << n << "/" << period;
            }
        }
    }
}

}  // namespace
