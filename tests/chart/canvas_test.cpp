#include "chart/chart_canvas.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "chart/window_font.h"
#include "tests/support/image_checks.h"

namespace {

using bio::ChartCanvas;
using bio::test::BlankImage;
using bio::test::ColorsIn;
using bio::test::Pixel;

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kInk = 0xff123456;

std::set<std::pair<int, int>> PaintedPixels(const QImage& image, QRgb background = kWhite) {
    std::set<std::pair<int, int>> painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Pixel(image, x, y) != background) {
                painted.insert({x, y});
            }
        }
    }
    return painted;
}

// Reference rasterisation: one pixel per step along the longer axis, the other coordinate the
// exact one rounded to nearest with halves rounding back towards the start; the end pixel is
// left out.
std::set<std::pair<int, int>> ReferenceLine(QPoint from, QPoint to) {
    std::set<std::pair<int, int>> pixels;
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int t = 0; t < steps; ++t) {
        const double exactMinor =
            static_cast<double>(t) * std::min(std::abs(dx), std::abs(dy)) / steps;
        const int minor = static_cast<int>(std::ceil(exactMinor - 0.5));
        const bool xMajor = std::abs(dx) >= std::abs(dy);
        const int sx = dx < 0 ? -1 : 1;
        const int sy = dy < 0 ? -1 : 1;
        pixels.insert(xMajor ? std::pair{from.x() + sx * t, from.y() + sy * minor}
                             : std::pair{from.x() + sx * minor, from.y() + sy * t});
    }
    return pixels;
}

struct LineCase {
    QPoint from;
    QPoint to;
};

class LineToCases : public testing::TestWithParam<LineCase> {};

TEST_P(LineToCases, PaintsTheStepsUpToButNotTheEndPixel) {
    const LineCase& c = GetParam();
    QImage image = BlankImage(64, 64);
    ChartCanvas canvas(image);
    canvas.SetPenColor(kInk);
    canvas.MoveTo(c.from.x(), c.from.y());
    canvas.LineTo(c.to.x(), c.to.y());
    EXPECT_EQ(PaintedPixels(image), ReferenceLine(c.from, c.to));
    EXPECT_EQ(ColorsIn(image, image.rect()).size(), c.from == c.to ? 1u : 2u);
    if (c.from != c.to) {
        EXPECT_EQ(Pixel(image, c.to.x(), c.to.y()), kWhite);
        EXPECT_EQ(Pixel(image, c.from.x(), c.from.y()), kInk);
    }
}

INSTANTIATE_TEST_SUITE_P(Slopes, LineToCases,
                         testing::Values(LineCase{{5, 5}, {40, 5}}, LineCase{{40, 5}, {5, 5}},
                                         LineCase{{5, 5}, {5, 40}}, LineCase{{5, 40}, {5, 5}},
                                         LineCase{{3, 3}, {30, 30}}, LineCase{{30, 3}, {3, 30}},
                                         LineCase{{0, 0}, {7, 3}}, LineCase{{7, 3}, {0, 0}},
                                         LineCase{{2, 10}, {20, 34}}, LineCase{{20, 34}, {2, 10}},
                                         LineCase{{1, 50}, {19, 26}}, LineCase{{10, 10}, {28, 9}},
                                         LineCase{{10, 10}, {12, 61}}, LineCase{{9, 9}, {9, 9}}));

TEST(ChartCanvas, PolylineContinuesFromTheLastEndPoint) {
    QImage image = BlankImage(64, 64);
    ChartCanvas canvas(image);
    canvas.SetPenColor(kInk);
    canvas.MoveTo(2, 2);
    canvas.LineTo(20, 8);
    canvas.LineTo(38, 40);
    std::set<std::pair<int, int>> expected = ReferenceLine({2, 2}, {20, 8});
    expected.merge(ReferenceLine({20, 8}, {38, 40}));
    EXPECT_EQ(PaintedPixels(image), expected);
    EXPECT_EQ(Pixel(image, 20, 8), kInk) << "the corner is the next line's start";
}

TEST(ChartCanvas, LinesAreClippedToTheImage) {
    QImage image = BlankImage(32, 24);
    ChartCanvas canvas(image);
    canvas.SetPenColor(kInk);
    canvas.MoveTo(-100, -50);
    canvas.LineTo(300, 150);
    canvas.MoveTo(-5000000, 12);
    canvas.LineTo(5000000, 12);
    std::set<std::pair<int, int>> expected;
    for (const auto& [x, y] : ReferenceLine({-100, -50}, {300, 150})) {
        if (image.rect().contains(x, y)) {
            expected.insert({x, y});
        }
    }
    for (int x = 0; x < 32; ++x) {
        expected.insert({x, 12});
    }
    EXPECT_EQ(PaintedPixels(image), expected);
}

struct RectangleCase {
    int x1, y1, x2, y2;
    QRect covered;  // empty when nothing is drawn
};

class RectangleCases : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleCases, CoversLeftAndTopEdgesButNotRightAndBottom) {
    const RectangleCase& c = GetParam();
    constexpr QRgb kPen = 0xff0000ff;
    constexpr QRgb kBrush = 0xff00ff00;
    QImage image = BlankImage(20, 20);
    ChartCanvas canvas(image);
    canvas.SetPenColor(kPen);
    canvas.SetBrushColor(kBrush);
    canvas.Rectangle(c.x1, c.y1, c.x2, c.y2);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QRgb pixel = Pixel(image, x, y);
            if (!c.covered.contains(x, y)) {
                EXPECT_EQ(pixel, kWhite) << x << "," << y;
            } else {
                // Pen on the rectangle's own outline, even where the image clips it.
                const bool outline = x == c.x1 || y == c.y1 || x == c.x2 - 1 || y == c.y2 - 1;
                EXPECT_EQ(pixel, outline ? kPen : kBrush) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RectangleCases,
                         testing::Values(RectangleCase{2, 3, 8, 9, QRect(2, 3, 6, 6)},
                                         RectangleCase{4, 4, 5, 6, QRect(4, 4, 1, 2)},
                                         RectangleCase{5, 5, 5, 9, QRect()},
                                         RectangleCase{5, 5, 9, 5, QRect()},
                                         RectangleCase{9, 5, 2, 12, QRect()},
                                         RectangleCase{-5, -5, 3, 3, QRect(0, 0, 3, 3)},
                                         RectangleCase{15, 15, 40, 40, QRect(15, 15, 5, 5)}));

TEST(WindowFont, ResolvesToLiberationMonoBoldWithSevenPixelAdvance) {
    const QFont font = bio::WindowFont();
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), QStringLiteral("Liberation Mono"))
        << "install fonts-liberation2: 'Courier New' must resolve to Liberation Mono";
    EXPECT_TRUE(info.bold());
    EXPECT_EQ(info.pixelSize(), 12);
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("M")), 7);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("Wiliam 0123456789")), 7 * 17);
    EXPECT_EQ(metrics.ascent(), 10);
    EXPECT_EQ(metrics.descent(), 4);
}

TEST(ChartCanvas, TextWidthIsSevenPixelsPerCharacter) {
    QImage image = BlankImage(8, 8);
    const ChartCanvas canvas(image);
    EXPECT_EQ(canvas.TextWidth(QString()), 0);
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("marec 2000")), 70);
    EXPECT_EQ(canvas.TextWidth(QString::fromUtf8("\xC5\xA0"
                                                 "ev\xC4\x8D\xC3\xADk")),
              42);
    EXPECT_EQ(canvas.TextWidth(QString::fromUtf8("a\xF0\x9F\x98\x80z")), 21)
        << "a surrogate pair is one character";
}

TEST(ChartCanvas, TextOutFillsItsBoxAndDrawsGlyphsInTheFontColourOnly) {
    constexpr QRgb kBackground = 0xff808080;
    constexpr QRgb kBrush = 0xffffff00;
    constexpr QRgb kFont = 0xff800000;
    QImage image = BlankImage(80, 40, kBackground);
    ChartCanvas canvas(image);
    canvas.SetBrushColor(kBrush);
    canvas.SetFontColor(kFont);
    canvas.TextOut(10, 12, QStringLiteral("Wg|8@"));
    const QRect box(10, 12, 35, 16);
    EXPECT_EQ(ColorsIn(image, box), (std::set<QRgb>{kBrush, kFont}));
    QImage outside = image;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            outside.setPixel(x, y, kBackground);
        }
    }
    EXPECT_EQ(ColorsIn(outside, outside.rect()), std::set<QRgb>{kBackground});
}

TEST(ChartCanvas, EachCharacterKeepsItsOwnCell) {
    QImage whole = BlankImage(60, 16);
    QImage pieces = BlankImage(60, 16);
    ChartCanvas wholeCanvas(whole);
    ChartCanvas piecesCanvas(pieces);
    const QString text = QString::fromUtf8("A\xE4\xB8\xADz");  // a CJK character in the middle
    wholeCanvas.TextOut(3, 0, text);
    for (int i = 0; i < text.size(); ++i) {
        piecesCanvas.TextOut(3 + 7 * i, 0, text.mid(i, 1));
    }
    EXPECT_EQ(whole, pieces);
}

TEST(ChartCanvas, GlyphsSitOnTheBaselineInsideTheCell) {
    QImage image = BlankImage(40, 40);
    ChartCanvas canvas(image);
    canvas.TextOut(5, 10, QStringLiteral("H"));
    int top = 40, bottom = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (Pixel(image, x, y) != kWhite) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_EQ(bottom, 10 + ChartCanvas::kBaselineOffset) << "capitals stand on the baseline";
    EXPECT_GE(top, 10);
}

TEST(ChartCanvas, EmptyTextDrawsNothingAndFarTextIsClipped) {
    QImage image = BlankImage(30, 30, 0xff00ff00);
    const QImage before = image;
    ChartCanvas canvas(image);
    canvas.TextOut(2, 2, QString());
    EXPECT_EQ(image, before);
    canvas.TextOut(-1000, 5, QString(200, QLatin1Char('M')));
    canvas.TextOut(25, -8, QString(500, QLatin1Char('W')));
    EXPECT_EQ(ColorsIn(image, QRect(0, 5, 30, 16)).count(kWhite), 1u);
    EXPECT_EQ(ColorsIn(image, QRect(0, 0, 25, 5)), std::set<QRgb>{0xff00ff00});
}

}  // namespace
