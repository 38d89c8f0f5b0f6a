// The chart's placement on a page, drawn on a plain raster: where it lands, how it is stretched,
// and that whole pixels are repeated, never blended.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSet>
#include <ostream>

#include "output/pages/chart_page.h"
#include "tests/output/jpeg_test_image.h"
#include "tests/output/print_test_image.h"

namespace bio {
namespace {

constexpr QRgb kWhite = 0xffffffff;

struct PageCase {
    const char* name;
    QSize printableArea;
    int factorX;  // 0: not a whole factor
    int factorY;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

QImage Chart(bool palette) {
    return palette ? test::PlacementImage(QImage::Format_Indexed8) : test::MakeChartLikeImage();
}

QImage DrawnPage(const QImage& chart, QSize printableArea) {
    QImage page(printableArea, QImage::Format_RGB32);
    page.fill(kWhite);
    QPainter painter(&page);
    DrawChartOnPage(painter, chart, printableArea);
    painter.end();
    return page;
}

class ChartOnPage : public testing::TestWithParam<std::tuple<PageCase, bool>> {};

TEST_P(ChartOnPage, FillsTheRectangleWithWholeChartPixelsAndNothingElse) {
    const auto& [c, palette] = GetParam();
    const QImage chart = Chart(palette);
    const QImage page = DrawnPage(chart, c.printableArea);
    const QRect rect = ChartPrintRect(c.printableArea.width(), c.printableArea.height());
    const QImage rgbChart = chart.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> chartColours;
    for (int y = 0; y < rgbChart.height(); ++y) {
        for (int x = 0; x < rgbChart.width(); ++x) {
            chartColours.insert(rgbChart.pixel(x, y));
        }
    }

    int stray = 0;
    int blended = 0;
    int misplaced = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb pixel = page.pixel(x, y);
            if (!rect.contains(x, y)) {
                stray += pixel != kWhite;
            } else if (c.factorX != 0) {
                const QPoint source((x - rect.left()) / c.factorX, (y - rect.top()) / c.factorY);
                misplaced += pixel != rgbChart.pixel(source);
            } else {
                blended += !chartColours.contains(pixel);
            }
        }
    }
    EXPECT_EQ(stray, 0) << "pixels drawn outside the chart rectangle";
    EXPECT_EQ(misplaced, 0) << "pixels that are not the stretched chart's";
    EXPECT_EQ(blended, 0) << "colours the chart does not have";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ChartOnPage,
    testing::Combine(
        testing::Values(PageCase{"SameSize", {940, 1560}, 1, 1},
                        PageCase{"Doubled", {1580, 2520}, 2, 2},
                        // Three times as wide, as high as the chart: the proportions are not kept.
                        PageCase{"StretchedAcross", {2220, 1561}, 3, 1},
                        PageCase{"StretchedDown", {940, 3480}, 1, 3},
                        PageCase{"Uneven", {1300, 2001}, 0, 0},
                        PageCase{"Shrunk", {620, 1081}, 0, 0}),
        testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<PageCase, bool>>& param) {
        return std::string(std::get<0>(param.param).name) +
               (std::get<1>(param.param) ? "_Palette" : "_Rgb");
    });

}  // namespace
}  // namespace bio
