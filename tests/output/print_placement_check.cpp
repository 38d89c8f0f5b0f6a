#include "tests/output/print_placement_check.h"

#include <QFile>
#include <cmath>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/output/print_page_raster.h"
#include "tests/output/print_test_image.h"

namespace bio::test {

namespace {

constexpr QRgb White = 0xffffffff;
// The page's device coordinates are written in points, so a rasteriser may round an edge to
// the neighbouring device pixel.
constexpr double EdgeTolerance = 1.0;
constexpr int OverviewDpi = 100;

struct ExpectedRun {
    QRgb colour;
    double start;
};

std::string Describe(const std::vector<ColourRun>& runs) {
    std::ostringstream out;
    for (const ColourRun& run : runs) {
        out << std::hex << run.colour << std::dec << '@' << run.start << '+' << run.length << ' ';
    }
    return out.str();
}

void ExpectRuns(const std::vector<ColourRun>& runs, const std::vector<ExpectedRun>& expected,
                const char* what) {
    ASSERT_EQ(runs.size(), expected.size()) << what << ": " << Describe(runs);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].colour, expected[i].colour) << what << " run " << i;
        EXPECT_NEAR(runs[i].start, expected[i].start, EdgeTolerance) << what << " run " << i;
    }
}

// Runs of one strip through the image: colours are the image's own, in order, with their
// expected starts `origin + index * factor` on paper.
std::vector<ExpectedRun> StripRuns(int origin, double factor, int extent, int blockAcross,
                                   bool acrossColumns) {
    const auto colourAt = [&](int index) {
        return acrossColumns ? BlockColour(index / BlockSize, blockAcross)
                             : BlockColour(blockAcross, index / BlockSize);
    };
    const int line = acrossColumns ? LineColumn : LineRow;
    std::vector<ExpectedRun> runs{{White, 0}};
    for (int index = 0; index < extent; index += BlockSize) {
        runs.push_back({colourAt(index), origin + index * factor});
        if (line > index && line < index + BlockSize) {
            runs.push_back({LineColour(), origin + line * factor});
            runs.push_back({colourAt(index), origin + (line + 1) * factor});
        }
    }
    runs.push_back({White, origin + extent * factor});
    return runs;
}

}  // namespace

void ExpectChartOnPage(const QString& pdf, const QRect& printableArea) {
    // No renderer may smooth or recompress the raster: it is embedded losslessly and without a
    // request to interpolate.
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("/DCTDecode")) << "the chart is embedded as a JPEG";
    EXPECT_FALSE(bytes.contains("/Interpolate true")) << "the chart may be smoothed";

    // The chart rectangle in device pixels of the paper.
    const int left = printableArea.x() + 150;
    const int top = printableArea.y() + 150;
    const int width = printableArea.width() - 300;
    const int height = printableArea.height() / 2 - 300;
    const double fx = double(width) / ImageWidth;
    const double fy = double(height) / ImageHeight;

    // Across the middle of the top block row, and down the middle of the left block column.
    const int row = top + int((BlockSize / 2 + 0.5) * fy);
    const int column = left + int((BlockSize / 2 + 0.5) * fx);
    const int pageWidth = printableArea.right() + printableArea.x() + 1;
    const int pageHeight = printableArea.bottom() + printableArea.y() + 1;
    const QImage across = RasterisePage(pdf, DeviceDpi, QRect(0, row, pageWidth, 1));
    const QImage down = RasterisePage(pdf, DeviceDpi, QRect(column, 0, 1, pageHeight));
    ASSERT_FALSE(across.isNull());
    ASSERT_FALSE(down.isNull());
    ExpectRuns(ColourRuns(across), StripRuns(left, fx, ImageWidth, 0, true), "across");
    ExpectRuns(ColourRuns(down), StripRuns(top, fy, ImageHeight, 0, false), "down");

    // Everything outside the rectangle is blank, the lower half above all, and the rectangle
    // is covered (the image has no white).
    const QImage page = RasterisePage(pdf, OverviewDpi);
    ASSERT_FALSE(page.isNull());
    const double scale = double(DeviceDpi) / OverviewDpi;
    const QRectF chart(left, top, width, height);
    int strayInk = 0;
    int gaps = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRectF cell(x * scale, y * scale, scale, scale);
            const bool white = (page.pixel(x, y) | 0xff000000) == White;
            if (!cell.intersects(chart) && !white) {
                ++strayInk;
            }
            if (chart.contains(cell) && white) {
                ++gaps;
            }
        }
    }
    EXPECT_EQ(strayInk, 0) << "pixels printed outside the chart rectangle";
    EXPECT_EQ(gaps, 0) << "blank pixels inside the chart rectangle";
}

}  // namespace bio::test
