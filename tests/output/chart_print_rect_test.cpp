#include <gtest/gtest.h>

#include <ostream>

#include "output/pages/chart_page.h"

namespace {

struct RectCase {
    int pageWidth;
    int pageHeight;
    // Edges as on paper: left and top included, right and bottom excluded.
    int left;
    int top;
    int right;
    int bottom;
};

void PrintTo(const RectCase& c, std::ostream* os) {
    *os << c.pageWidth << 'x' << c.pageHeight;
}

class ChartPrintRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(ChartPrintRectTest, MarginsOf150AndTheUpperHalf) {
    const RectCase& c = GetParam();
    const QRect rect = bio::ChartPrintRect(c.pageWidth, c.pageHeight);
    EXPECT_EQ(rect.left(), c.left);
    EXPECT_EQ(rect.top(), c.top);
    EXPECT_EQ(rect.left() + rect.width(), c.right);
    EXPECT_EQ(rect.top() + rect.height(), c.bottom);
}

INSTANTIATE_TEST_SUITE_P(Pages, ChartPrintRectTest,
                         testing::Values(
                             // A4 at 1200 dpi as Qt reports it for the cups-pdf driver.
                             RectCase{9583, 13699, 150, 150, 9433, 6699},
                             // Odd heights drop the half row.
                             RectCase{1000, 999, 150, 150, 850, 349},
                             RectCase{1000, 1000, 150, 150, 850, 350},
                             RectCase{1000, 1001, 150, 150, 850, 350},
                             // Letter at 300 dpi with quarter-inch margins.
                             RectCase{2400, 3150, 150, 150, 2250, 1425},
                             // The smallest page with a non-empty chart.
                             RectCase{301, 602, 150, 150, 151, 151}));

}  // namespace
