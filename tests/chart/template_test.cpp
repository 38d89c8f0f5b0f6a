#include "chart/assets/chart_template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chart/assets/template_lettering.h"
#include "chart/chart_canvas.h"
#include "chart/chart_colors.h"
#include "tests/support/image_checks.h"

namespace {

using bio::ChartTemplate;
using bio::test::ColorsIn;
using bio::test::Pixel;

using bio::kBlack;
using bio::kLightBlue;
using bio::kLightRed;
using bio::kMaroon;
using bio::kWhite;
constexpr QRgb kGreen = bio::kCurveGreen;

// The one place the colour table is checked against the published (red, green, blue) values;
// every other test takes its colours from the table.
TEST(ChartColours, AreThePublishedOnes) {
    EXPECT_EQ(bio::kBlack, qRgb(0, 0, 0));
    EXPECT_EQ(bio::kWhite, qRgb(255, 255, 255));
    EXPECT_EQ(bio::kMaroon, qRgb(128, 0, 0));
    EXPECT_EQ(bio::kCurveBlue, qRgb(0, 0, 255));
    EXPECT_EQ(bio::kCurveGreen, qRgb(0, 128, 0));
    EXPECT_EQ(bio::kCurveRed, qRgb(255, 0, 0));
    EXPECT_EQ(bio::kLightBlue, qRgb(64, 64, 255));
    EXPECT_EQ(bio::kLightRed, qRgb(255, 64, 64));
}

TEST(ChartTemplate, IsA640By480RasterOfTheSixTemplateColours) {
    const QImage& image = ChartTemplate();
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.dotsPerMeterX(), 3780);
    EXPECT_EQ(ColorsIn(image, image.rect()),
              (std::set<QRgb>{kBlack, kWhite, kMaroon, kLightBlue, kGreen, kLightRed}));
}

struct PixelCase {
    int x, y;
    QRgb color;
};

class TemplatePixels : public testing::TestWithParam<PixelCase> {};

TEST_P(TemplatePixels, HasTheColourOfItsElement) {
    const PixelCase& c = GetParam();
    EXPECT_EQ(Pixel(ChartTemplate(), c.x, c.y), c.color);
}

INSTANTIATE_TEST_SUITE_P(Corners, TemplatePixels,
                         testing::Values(PixelCase{31, 216, kBlack}, PixelCase{598, 352, kBlack},
                                         PixelCase{598, 432, kBlack}, PixelCase{599, 352, kWhite},
                                         PixelCase{599, 432, kWhite}, PixelCase{0, 216, kBlack},
                                         PixelCase{639, 216, kBlack}, PixelCase{0, 32, kBlack},
                                         PixelCase{558, 32, kBlack}, PixelCase{559, 32, kWhite},
                                         PixelCase{558, 56, kBlack}, PixelCase{559, 56, kWhite},
                                         PixelCase{31, 112, kBlack}, PixelCase{31, 111, kWhite},
                                         PixelCase{31, 319, kBlack}, PixelCase{31, 320, kWhite},
                                         PixelCase{28, 126, kWhite}, PixelCase{29, 126, kBlack},
                                         PixelCase{33, 306, kBlack}, PixelCase{34, 306, kWhite},
                                         PixelCase{0, 352, kBlack}, PixelCase{0, 432, kBlack},
                                         PixelCase{0, 351, kWhite}, PixelCase{0, 433, kWhite}));

TEST(ChartTemplate, DayTicksAreLongAtTensAndShortElsewhere) {
    const QImage& image = ChartTemplate();
    for (int day = 1; day <= 31; ++day) {
        const int x = 31 + 18 * day;
        const int reach = day % 10 == 0 ? 3 : 2;
        for (int y = 210; y <= 222; ++y) {
            const bool tick = std::abs(y - 216) <= reach;
            EXPECT_EQ(Pixel(image, x, y), tick ? kBlack : kWhite) << "day " << day << " y " << y;
        }
        // Nothing beside the tick but the zero line.
        EXPECT_EQ(Pixel(image, x + 1, 214), kWhite);
        EXPECT_EQ(Pixel(image, x - 1, 218), kWhite);
    }
    for (int y = 210; y <= 222; ++y) {
        EXPECT_EQ(Pixel(image, 32, y), y == 216 ? kBlack : kWhite) << "no tick beside the axis";
    }
}

TEST(ChartTemplate, ValueAxisTicksEveryTenPixels) {
    const QImage& image = ChartTemplate();
    for (int y = 112; y <= 319; ++y) {
        const bool tick = y != 216 && (y - 216) % 10 == 0 && std::abs(y - 216) <= 90;
        for (const int x : {29, 30, 32, 33}) {
            EXPECT_EQ(Pixel(image, x, y), tick || y == 216 ? kBlack : kWhite) << x << "," << y;
        }
    }
}

TEST(ChartTemplate, TableGridAndTheEmptyBandBelow) {
    const QImage& image = ChartTemplate();
    for (int y = 352; y <= 432; y += 20) {
        for (int x = 0; x <= 598; ++x) {
            ASSERT_EQ(Pixel(image, x, y), kBlack) << x << "," << y;
        }
    }
    for (const int x : {0, 40, 58, 580, 598}) {
        for (int y = 352; y <= 432; ++y) {
            ASSERT_EQ(Pixel(image, x, y), kBlack) << x << "," << y;
        }
    }
    EXPECT_EQ(ColorsIn(image, QRect(0, 433, 640, 47)), std::set<QRgb>{kWhite});
    EXPECT_EQ(ColorsIn(image, QRect(599, 340, 41, 100)), std::set<QRgb>{kWhite});
}

// Every black pixel of an arrow's box, listed from the shafts and barbs.
TEST(ChartTemplate, ArrowsHaveExactlyTheirShaftAndBarbPixels) {
    std::set<std::pair<int, int>> expected;
    for (int y = 140; y <= 169; ++y)
        expected.insert({15, y});
    for (int y = 263; y <= 291; ++y)
        expected.insert({15, y});
    for (int x = 604; x <= 629; ++x)
        expected.insert({x, 222});
    const auto column = [&](int x, int y1, int y2) {
        for (int y = y1; y <= y2; ++y)
            expected.insert({x, y});
    };
    const auto row = [&](int x1, int x2, int y) {
        for (int x = x1; x <= x2; ++x)
            expected.insert({x, y});
    };
    column(14, 142, 143), column(16, 142, 143), column(13, 144, 146), column(17, 144, 146);
    column(12, 147, 148), column(18, 147, 148);
    column(14, 287, 289), column(16, 287, 289), column(13, 285, 286), column(17, 285, 286);
    column(12, 283, 284), column(18, 283, 284);
    row(624, 627, 221), row(621, 623, 220), row(619, 620, 219);
    row(625, 627, 223), row(621, 624, 224), row(619, 620, 225);
    row(8, 21, 216);  // the zero line passes the left box

    const QImage& image = ChartTemplate();
    for (const QRect& box : {QRect(8, 135, 14, 161), QRect(600, 217, 36, 11)}) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const bool black = expected.count({x, y}) > 0;
                EXPECT_EQ(Pixel(image, x, y), black ? kBlack : kWhite) << x << "," << y;
            }
        }
    }
}

TEST(ChartTemplate, EmblemFollowsTheDistanceRules) {
    const QImage& image = ChartTemplate();
    const auto distance = [](int x, int y, double cx, double cy) {
        return std::hypot(x - cx, y - cy);
    };
    for (int y = 0; y <= 31; ++y) {
        for (int x = 605; x <= 639; ++x) {
            const double d = distance(x, y, 624, 15);
            QRgb expected = kWhite;
            if (std::abs(d - 15) <= 0.5) {
                expected = kBlack;
            } else if (d < 14.5) {
                const bool black =
                    (y >= 15 || distance(x, y, 617, 15) <= 7.5) && distance(x, y, 631, 15) > 6.5;
                expected = black ? kBlack : kWhite;
            }
            if (y == 15 && std::abs(x - 617) <= 1)
                expected = kWhite;
            if (x == 617 && std::abs(y - 15) == 1)
                expected = kWhite;
            if (y == 15 && std::abs(x - 631) <= 1)
                expected = kBlack;
            if (x == 631 && std::abs(y - 15) == 1)
                expected = kBlack;
            EXPECT_EQ(Pixel(image, x, y), expected) << x << "," << y;
        }
    }
    // The disc touches its four bounds.
    EXPECT_EQ(Pixel(image, 609, 15), kBlack);
    EXPECT_EQ(Pixel(image, 639, 15), kBlack);
    EXPECT_EQ(Pixel(image, 624, 0), kBlack);
    EXPECT_EQ(Pixel(image, 624, 30), kBlack);
}

struct LabelCase {
    const char* text;
    QRgb color;
    int x;
    int baseline;
};

class TemplateLabels : public testing::TestWithParam<LabelCase> {};

// Each label, drawn alone with the lettering face, matches the template's pixels in the label's
// cells, and those cells hold nothing but the label on white.
TEST_P(TemplateLabels, StandsAtItsOriginAndBaselineInItsColour) {
    const LabelCase& c = GetParam();
    const int width = bio::kLetteringCellWidth * static_cast<int>(std::string(c.text).size());
    const QRect cells(c.x, c.baseline - 6, width, 8);
    QImage alone = bio::test::BlankImage();
    bio::DrawLettering(alone, c.x, c.baseline, c.text, c.color);
    EXPECT_EQ(ChartTemplate().copy(cells), alone.copy(cells));
    EXPECT_EQ(ColorsIn(alone, cells), (std::set<QRgb>{kWhite, c.color}));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TemplateLabels,
    testing::Values(
        LabelCase{"Spracovane dna:", kMaroon, 31, 49}, LabelCase{"den zivota", kMaroon, 451, 49},
        LabelCase{"Obdobie:", kMaroon, 31, 73}, LabelCase{"- fyzicky cyklus", kLightBlue, 395, 73},
        LabelCase{"- emocionalny cyklus", kGreen, 395, 89},
        LabelCase{"- intelektualny cyklus", kLightRed, 395, 105}, LabelCase{"+9", kBlack, 8, 128},
        LabelCase{"-9", kBlack, 8, 308}, LabelCase{"dni", kBlack, 606, 234},
        LabelCase{"den", kBlack, 9, 364}, LabelCase{"f.c.", kLightBlue, 5, 384},
        LabelCase{"e.c.", kGreen, 5, 404}, LabelCase{"i.c.", kLightRed, 5, 424},
        LabelCase{"1", kBlack, 46, 230}, LabelCase{"5", kBlack, 118, 230},
        LabelCase{"10", kBlack, 204, 230}, LabelCase{"30", kBlack, 564, 230},
        LabelCase{"1", kBlack, 50, 364}, LabelCase{"9", kBlack, 194, 364},
        LabelCase{"10", kBlack, 204, 364}, LabelCase{"31", kBlack, 582, 364}));

// Rows and columns of one glyph's ink, relative to its cell origin and baseline.
struct Ink {
    int left = 99, right = -1, top = 99, bottom = -99;
    int count = 0;
};

Ink InkOf(char c) {
    QImage image = bio::test::BlankImage(40, 40);
    bio::DrawLettering(image, 10, 20, std::string(1, c), kBlack);
    Ink ink;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (Pixel(image, x, y) == kBlack) {
                ink.left = std::min(ink.left, x - 10);
                ink.right = std::max(ink.right, x - 10);
                ink.top = std::min(ink.top, y - 20);
                ink.bottom = std::max(ink.bottom, y - 20);
                ++ink.count;
            }
        }
    }
    return ink;
}

TEST(TemplateLettering, GlyphsKeepTheCellRules) {
    const std::string all = "SOabcdefiklmnoprstuvyz:.-+0123456789";
    const std::string narrow = "filrt1-+";
    const std::string tall = "SO0123456789bdfklt";  // capitals, digits, ascenders; i's dot
    for (const char c : all) {
        const Ink ink = InkOf(c);
        SCOPED_TRACE(std::string("glyph '") + c + "'");
        ASSERT_GT(ink.count, 0);
        EXPECT_LE(ink.right, 6) << "the eighth column stays empty";
        EXPECT_EQ(ink.bottom, c == 'p' || c == 'y' ? 1 : (c == '-' ? -3 : (c == '+' ? -1 : 0)));
        if (tall.find(c) != std::string::npos || c == 'i') {
            EXPECT_EQ(ink.top, -6);
        } else if (std::islower(static_cast<unsigned char>(c))) {
            EXPECT_EQ(ink.top, -4) << "x-height of five rows";
        }
        if (narrow.find(c) != std::string::npos) {
            EXPECT_GE(ink.left, 1);
            EXPECT_LE(ink.left, 2);
        } else if (c != '.' && c != ':') {
            EXPECT_EQ(ink.left, 0);
        }
    }
}

TEST(TemplateLettering, MarksHaveTheirExactShapes) {
    const Ink hyphen = InkOf('-');
    EXPECT_EQ(hyphen.count, 6);
    EXPECT_EQ(hyphen.top, -3);
    EXPECT_EQ(hyphen.right - hyphen.left, 5);
    const Ink plus = InkOf('+');
    EXPECT_EQ(plus.right - plus.left + 1, 6);
    EXPECT_EQ(plus.top, -5);
    EXPECT_EQ(plus.bottom, -1);
    const Ink stop = InkOf('.');
    EXPECT_EQ(stop.count, 4);
    EXPECT_EQ(stop.left, 3);
    EXPECT_EQ(stop.right, 4);
    EXPECT_EQ(stop.top, -1);
    const Ink colon = InkOf(':');
    EXPECT_EQ(colon.count, 8);
    EXPECT_EQ(colon.left, 3);
    EXPECT_EQ(colon.top, -5);
    EXPECT_EQ(colon.bottom, 0);
}

TEST(ChartTemplate, CopiesAreIndependentOfTheTemplateAndOfEachOther) {
    const QImage snapshot = ChartTemplate().copy();
    QImage first = bio::FreshChartImage();
    bio::ChartCanvas canvas(first);
    canvas.SetPenColor(0xffff0000);
    canvas.SetBrushColor(0xff0000ff);
    canvas.Rectangle(0, 0, 640, 480);
    EXPECT_EQ(ChartTemplate(), snapshot);
    EXPECT_EQ(bio::FreshChartImage(), snapshot);
    EXPECT_NE(first, snapshot);
}

}  // namespace

namespace {

TEST(ResetToTemplate, GivesTheTemplateAgainOnTheSameMemory) {
    QImage image;
    bio::ResetToTemplate(image);
    EXPECT_EQ(image, bio::ChartTemplate());
    image.setPixel(100, 100, 0xffff0000);  // now the image's own raster
    const uchar* own = image.constBits();
    bio::ResetToTemplate(image);
    EXPECT_EQ(image, bio::ChartTemplate());
    EXPECT_EQ(image.constBits(), own);
    EXPECT_NE(image.constBits(), bio::ChartTemplate().constBits());
    // A raster shared with another image is left to the other, not overwritten.
    const QImage other = image;
    image.setPixel(1, 1, 0xff00ff00);
    QImage shared = other;
    bio::ResetToTemplate(shared);
    EXPECT_EQ(shared, bio::ChartTemplate());
    EXPECT_EQ(other.pixel(1, 1), bio::ChartTemplate().pixel(1, 1));
}

// A raster made before the template, its whole area counted as drawn, becomes the template on
// its own memory, resolution included (a PNG file carries it): what the tool's first chart is
// drawn on.
TEST(ResetToTemplate, MakesABlankRasterTheTemplateOnItsOwnMemory) {
    QImage image = bio::BlankChartRaster();
    ASSERT_FALSE(image.isNull());
    const uchar* own = image.constBits();
    std::vector<QRect> drawn = {image.rect()};
    bio::ResetToTemplate(image, drawn);
    EXPECT_EQ(image, bio::ChartTemplate());
    EXPECT_EQ(image.dotsPerMeterX(), bio::ChartTemplate().dotsPerMeterX());
    EXPECT_EQ(image.dotsPerMeterY(), bio::ChartTemplate().dotsPerMeterY());
    EXPECT_EQ(image.constBits(), own);
    EXPECT_TRUE(drawn.empty());
}

}  // namespace
