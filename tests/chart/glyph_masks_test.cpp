#include "chart/glyph_masks.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "chart/chart_canvas.h"
#include "chart/window_font.h"

namespace {

// What QPainter itself draws for one character whose cell starts at (x, y).
QImage PaintedByQt(const QString& character, int x, int y) {
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(bio::WindowFont());
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(QPoint(x, y + bio::ChartCanvas::kBaselineOffset + 1), character);
    return image;
}

QImage DrawnByCanvas(const QString& character, int x, int y) {
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    bio::ChartCanvas canvas(image);
    canvas.SetFontColor(qRgb(0, 0, 255));
    // A brush of the background colour, so only the glyph can differ.
    canvas.SetBrushColor(qRgb(255, 255, 255));
    canvas.TextOut(x, y, character);
    return image;
}

struct GlyphCase {
    const char* utf8;
    int x, y;
};

class CachedGlyphs : public testing::TestWithParam<GlyphCase> {};

// The cached shapes must be exactly what the font draws wherever the cell lies, including
// characters that come from a fallback face and positions cut by the image edge.
TEST_P(CachedGlyphs, MatchQPainterPixelForPixel) {
    const QString character = QString::fromUtf8(GetParam().utf8);
    const QImage expected = PaintedByQt(character, GetParam().x, GetParam().y);
    const QImage got = DrawnByCanvas(character, GetParam().x, GetParam().y);
    EXPECT_EQ(got, expected) << GetParam().utf8 << " at " << GetParam().x << "," << GetParam().y;
}

INSTANTIATE_TEST_SUITE_P(
    Characters, CachedGlyphs,
    testing::Values(GlyphCase{"A", 10, 10}, GlyphCase{"g", 33, 7}, GlyphCase{"j", 0, 0},
                    GlyphCase{"@", 61, 31}, GlyphCase{"|", 5, 44}, GlyphCase{"\xc5\xbd", 20, 20},
                    GlyphCase{"\xc3\x9f", 71, 3}, GlyphCase{"\xce\xa9", 44, 22},
                    GlyphCase{"\xe6\xbc\xa2", 30, 30}, GlyphCase{"\xf0\x9f\x98\x80", 50, 20},
                    GlyphCase{"W", -3, -5}, GlyphCase{"M", 115, 50}));

TEST(CachedGlyphs, OneShapeServesEveryColourAndPosition) {
    bio::GlyphCache cache;
    bio::GlyphMasks& masks = cache.For(bio::WindowFont(), 12);
    const bio::GlyphMask& first = masks.Of(QStringLiteral("8"));
    EXPECT_FALSE(first.pixels.empty());
    EXPECT_EQ(&masks.Of(QStringLiteral("8")), &first);
    EXPECT_TRUE(masks.Of(QStringLiteral(" ")).pixels.empty());
}

// A batch of names in rare scripts must not grow the set without end; the characters in use
// stay, and one that was dropped is made again exactly.
TEST(CachedGlyphs, KeepABoundedSetOfTheRecentlyUsed) {
    bio::GlyphMasks masks(bio::WindowFont(), bio::ChartCanvas::kBaselineOffset + 1);
    const std::vector<bio::GlyphMask::Offset> a = masks.Of(QStringLiteral("A")).pixels;
    const bio::GlyphMask* kept = &masks.Of(QStringLiteral("e"));
    const std::size_t rare = 2 * bio::GlyphMasks::kCapacity;
    for (char32_t code = 0x4e00; code < 0x4e00 + rare; ++code) {
        masks.Of(QString::fromUcs4(&code, 1));
        EXPECT_EQ(&masks.Of(QStringLiteral("e")), kept);  // in use all along
        EXPECT_LE(masks.Size(), bio::GlyphMasks::kCapacity);
    }
    const std::vector<bio::GlyphMask::Offset> again = masks.Of(QStringLiteral("A")).pixels;
    ASSERT_EQ(again.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(again[i].dx, a[i].dx);
        EXPECT_EQ(again[i].dy, a[i].dy);
    }
    EXPECT_EQ(DrawnByCanvas(QStringLiteral("A"), 10, 10), PaintedByQt(QStringLiteral("A"), 10, 10));
}

}  // namespace
