#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>
#include <vector>

#include "chart/glyph_masks.h"

namespace bio {

// The drawing surface of a chart image: a pen, a brush and a font colour that persist from one
// operation to the next, and the few operations the chart is made of. Texts are in the window
// font. Lines and
// rectangles are rasterised here rather than by QPainter, whose end-pixel and stepping rules
// differ from the chart's. Everything is clipped to the image.
class ChartCanvas {
  public:
    // `image` must be Format_RGB32 and outlive the canvas, as must `glyphs`, the window font's
    // shapes, which only the calling thread may use. Starts with a black pen, a white brush and
    // black font colour.
    // When `drawn` is given, every area the canvas paints is added to it.
    ChartCanvas(QImage& image, GlyphSource& glyphs, std::vector<QRect>* drawn = nullptr);
    // With the calling thread's glyphs.
    explicit ChartCanvas(QImage& image)
        : ChartCanvas(image, WindowGlyphs(GlyphCache::OfThisThread())) {}

    void SetPenColor(QRgb color) { pen_ = color; }
    void SetBrushColor(QRgb color) { brush_ = color; }
    void SetFontColor(QRgb color) { fontColor_ = color; }
    QRgb PenColor() const { return pen_; }
    QRgb BrushColor() const { return brush_; }
    QRgb FontColor() const { return fontColor_; }

    void MoveTo(int x, int y) { current_ = QPoint(x, y); }
    // Paints from the current point towards (x, y) with integer Bresenham steps: the start pixel
    // and every pixel but (x, y) itself. (x, y) becomes the current point.
    void LineTo(int x, int y);

    // Fills the box of the text (TextWidth x 16 from (x, y)) with the brush, then draws the
    // glyphs in the font colour, unsmoothed. An empty text draws nothing.
    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text) const;

    // Outline with the pen and inside with the brush; together they cover x1..x2-1 by y1..y2-1.
    void Rectangle(int x1, int y1, int x2, int y2);

    // The row, counted from the top of the 16-pixel cell, that capitals stand on. The font's
    // ascent is 10 and its descent 4, so its 14 rows fill the cell from row 2 to row 15; and
    // row 11 is the row the template's labels stand on next to the header texts (cell top 38
    // -> 49, 62 -> 73), so the two faces share a baseline.
    static constexpr int kBaselineOffset = 11;

    // Characters as the font draws them: a surrogate pair counts once.
    static int CharacterCount(const QString& text);
    static qsizetype CharacterLength(const QString& text, qsizetype i);

    // The window font's shapes in `cache`, placed as TextOut draws them.
    static GlyphMasks& WindowGlyphs(GlyphCache& cache);

  private:
    // The image's pixels, taken once an operation: QImage::scanLine checks for a shared copy at
    // every call, and an operation writes thousands of pixels.
    struct Pixels {
        QRgb* bits;
        qsizetype stride;  // pixels a row
        int width;
        int height;
    };
    Pixels PixelsOf();
    static void Plot(const Pixels& pixels, int x, int y, QRgb color);
    void Fill(const Pixels& pixels, int x1, int y1, int x2, int y2, QRgb color);
    // Adds x1..x2-1 by y1..y2-1, clipped, to the drawn areas.
    void MarkDrawn(const Pixels& pixels, int x1, int y1, int x2, int y2);

    QImage& image_;
    QRgb pen_;
    QRgb brush_;
    QRgb fontColor_;
    GlyphSource& glyphs_;
    std::vector<QRect>* drawn_;
    QPoint current_;
};

}  // namespace bio
