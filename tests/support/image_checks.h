#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <set>

#include "chart/chart_canvas.h"

namespace bio::test {

inline QImage BlankImage(int width = 640, int height = 480, QRgb color = 0xffffffff) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

inline QRgb Pixel(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xff000000u;
}

inline std::set<QRgb> ColorsIn(const QImage& image, const QRect& area) {
    std::set<QRgb> colors;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            colors.insert(Pixel(image, x, y));
        }
    }
    return colors;
}

// `text` as TextOut writes it with a white brush, alone on a white image of its box's size.
inline QImage TextBox(const QString& text, QRgb color) {
    QImage image = BlankImage(7 * ChartCanvas::CharacterCount(text), 16);
    ChartCanvas canvas(image);
    canvas.SetFontColor(color);
    canvas.TextOut(0, 0, text);
    return image;
}

// Whether `image` shows `text` in `color` on white with its box at (x, y).
inline bool ShowsText(const QImage& image, int x, int y, const QString& text, QRgb color) {
    const QImage expected = TextBox(text, color);
    return image.copy(x, y, expected.width(), expected.height()) == expected;
}

}  // namespace bio::test
