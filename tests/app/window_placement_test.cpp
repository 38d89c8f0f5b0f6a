// Where the window opens: its usual place where it fits, else moved just enough to fit.
#include <gtest/gtest.h>

#include "app/window_placement.h"

namespace {

struct PlacementCase {
    const char* screen;
    QRect available;
    QPoint expected;
};

std::ostream& operator<<(std::ostream& os, const PlacementCase& c) {
    return os << c.screen;
}

constexpr QPoint kUsual(235, 99);
constexpr QSize kOuter(683, 579);

const PlacementCase kCases[] = {
    {"1024x768", {0, 0, 1024, 768}, kUsual},
    {"exactly918x678", {0, 0, 918, 678}, kUsual},
    {"960x600", {0, 0, 960, 600}, {235, 21}},
    {"1366x768at125", {0, 0, 1093, 614}, {235, 35}},
    {"1920x1200at200", {0, 0, 960, 600}, {235, 21}},
    {"800x600", {0, 0, 800, 600}, {117, 21}},
    {"panelOnTop", {0, 32, 1024, 600}, {235, 53}},
    {"panelOnLeft", {64, 0, 800, 768}, {181, 99}},
    {"secondScreenRight", {1920, 0, 1280, 1024}, {1920, 99}},
    {"smallerThanTheWindow", {0, 0, 640, 480}, {0, 0}},
    {"offsetAndSmaller", {100, 50, 500, 400}, {100, 50}},
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsTheUsualPlaceWhereItFitsAndMovesJustEnoughElsewhere) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(bio::FittedWindowPosition(kUsual, kOuter, c.available), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.screen); });

TEST(Placement, AnEmptyAvailableAreaKeepsTheUsualPlace) {
    EXPECT_EQ(bio::FittedWindowPosition(kUsual, kOuter, QRect()), kUsual);
}

}  // namespace
