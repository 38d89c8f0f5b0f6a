#include "chart/chart_canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "chart/window_font.h"

namespace bio {

ChartCanvas::ChartCanvas(QImage& image, GlyphSource& glyphs, std::vector<QRect>* drawn)
    : image_(image),
      pen_(qRgb(0, 0, 0)),
      brush_(qRgb(255, 255, 255)),
      fontColor_(qRgb(0, 0, 0)),
      glyphs_(glyphs),
      drawn_(drawn) {}

GlyphMasks& ChartCanvas::WindowGlyphs(GlyphCache& cache) {
    // QPainter's baseline lies below the row the capitals stand on.
    return cache.For(WindowFont(), kBaselineOffset + 1);
}

ChartCanvas::Pixels ChartCanvas::PixelsOf() {
    // bits() makes the image's data its own first, as scanLine does.
    return {reinterpret_cast<QRgb*>(image_.bits()), image_.bytesPerLine() / 4, image_.width(),
            image_.height()};
}

void ChartCanvas::Plot(const Pixels& pixels, int x, int y, QRgb color) {
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) {
        return;
    }
    pixels.bits[y * pixels.stride + x] = color;
}

void ChartCanvas::MarkDrawn(const Pixels& pixels, int x1, int y1, int x2, int y2) {
    const int left = std::max(x1, 0);
    const int top = std::max(y1, 0);
    const int right = std::min(x2, pixels.width);
    const int bottom = std::min(y2, pixels.height);
    if (drawn_ != nullptr && left < right && top < bottom) {
        drawn_->push_back(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    }
}

// Fills x1..x2-1 by y1..y2-1, clipped.
void ChartCanvas::Fill(const Pixels& pixels, int x1, int y1, int x2, int y2, QRgb color) {
    const int left = std::max(x1, 0);
    const int top = std::max(y1, 0);
    const int right = std::min(x2, pixels.width);
    const int bottom = std::min(y2, pixels.height);
    MarkDrawn(pixels, left, top, right, bottom);
    for (int y = top; y < bottom; ++y) {
        QRgb* row = pixels.bits + y * pixels.stride;
        std::fill(row + left, row + std::max(left, right), color);
    }
}

void ChartCanvas::LineTo(int x, int y) {
    // 64-bit so that far-away end points cannot overflow the error term.
    std::int64_t px = current_.x();
    std::int64_t py = current_.y();
    const std::int64_t dx = std::abs(static_cast<std::int64_t>(x) - px);
    const std::int64_t dy = std::abs(static_cast<std::int64_t>(y) - py);
    const int sx = x >= px ? 1 : -1;
    const int sy = y >= py ? 1 : -1;
    const Pixels pixels = PixelsOf();
    // Every pixel of the line lies in the box of its two ends.
    const auto clip = [](std::int64_t v, int limit) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -1, limit));
    };
    MarkDrawn(pixels, clip(std::min<std::int64_t>(px, x), pixels.width),
              clip(std::min<std::int64_t>(py, y), pixels.height),
              clip(std::max<std::int64_t>(px, x) + 1, pixels.width),
              clip(std::max<std::int64_t>(py, y) + 1, pixels.height));
    const auto plot = [&pixels, this](std::int64_t ix, std::int64_t iy) {
        if (ix >= 0 && iy >= 0 && ix < pixels.width && iy < pixels.height) {
            Plot(pixels, static_cast<int>(ix), static_cast<int>(iy), pen_);
        }
    };
    if (dx >= dy) {
        std::int64_t err = 2 * dy - dx;
        for (std::int64_t i = 0; i < dx; ++i) {
            plot(px, py);
            if (err > 0) {
                py += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            px += sx;
        }
    } else {
        std::int64_t err = 2 * dx - dy;
        for (std::int64_t i = 0; i < dy; ++i) {
            plot(px, py);
            if (err > 0) {
                px += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            py += sy;
        }
    }
    current_ = QPoint(x, y);
}

// QChars of the character at `i`: two for a surrogate pair, else one.
qsizetype ChartCanvas::CharacterLength(const QString& text, qsizetype i) {
    const bool pair =
        text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    return pair ? 2 : 1;
}

int ChartCanvas::CharacterCount(const QString& text) {
    int count = 0;
    for (qsizetype i = 0; i < text.size(); i += CharacterLength(text, i)) {
        ++count;
    }
    return count;
}

int ChartCanvas::TextWidth(const QString& text) const {
    return kWindowFontAdvance * CharacterCount(text);
}

void ChartCanvas::TextOut(int x, int y, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    const Pixels pixels = PixelsOf();
    const std::int64_t width = static_cast<std::int64_t>(TextWidth(text));
    const int boxRight = static_cast<int>(std::min<std::int64_t>(x + width, pixels.width + 1));
    const int boxBottom = y + kWindowFontCellHeight;
    Fill(pixels, x, y, boxRight, boxBottom, brush_);

    // One character per 7-pixel cell, each placed on its own: a character the face lacks is then
    // drawn from a fallback font without pushing the ones after it off their cells.
    std::int64_t cellX = x;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = CharacterLength(text, i);
        // Glyphs never reach far beyond their own cell, so far-off cells are skipped.
        if (cellX >= pixels.width) {
            break;
        }
        if (cellX + 2 * kWindowFontAdvance + 64 > 0) {
            const GlyphMask& mask = glyphs_.Of(QStringView(text).sliced(i, length));
            const int cell = static_cast<int>(cellX);
            // Most glyphs lie inside the box just filled; fallback faces may reach beyond it.
            if (cell + mask.left < x || y + mask.top < y || cell + mask.right > boxRight ||
                y + mask.bottom > boxBottom) {
                MarkDrawn(pixels, cell + mask.left, y + mask.top, cell + mask.right,
                          y + mask.bottom);
            }
            for (const GlyphMask::Offset& pixel : mask.pixels) {
                Plot(pixels, cell + pixel.dx, y + pixel.dy, fontColor_);
            }
        }
        i += length;
        cellX += kWindowFontAdvance;
    }
}

void ChartCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) {
        return;
    }
    const Pixels pixels = PixelsOf();
    Fill(pixels, x1 + 1, y1 + 1, x2 - 1, y2 - 1, brush_);
    Fill(pixels, x1, y1, x2, y1 + 1, pen_);
    Fill(pixels, x1, y2 - 1, x2, y2, pen_);
    Fill(pixels, x1, y1, x1 + 1, y2, pen_);
    Fill(pixels, x2 - 1, y1, x2, y2, pen_);
}

}  // namespace bio
