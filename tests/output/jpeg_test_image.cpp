#include "tests/output/jpeg_test_image.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <numbers>

namespace bio::test {

namespace {

void DrawSine(QPainter& painter, const QColor& colour, int mid_y, int amplitude, double period) {
    painter.setPen(QPen(colour, 0));
    QPoint previous;
    for (int x = 40; x < 620; ++x) {
        const double phase = 2.0 * std::numbers::pi * (x - 40) / period;
        const QPoint point(x, mid_y - static_cast<int>(std::lround(amplitude * std::sin(phase))));
        if (x > 40) {
            painter.drawLine(previous, point);
        }
        previous = point;
    }
}

}  // namespace

QImage MakeChartLikeImage() {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));
    for (int x = 40; x <= 620; x += 20) {
        painter.drawLine(x, 60, x, 420);
    }
    for (int y = 60; y <= 420; y += 60) {
        painter.drawLine(40, y, 620, y);
    }
    DrawSine(painter, kCurveBlue, 120, 40, 23 * 20.0);
    DrawSine(painter, kCurveGreen, 240, 40, 28 * 20.0);
    DrawSine(painter, kCurveRed, 360, 40, 33 * 20.0);
    QFont font(QStringLiteral("Courier New"));
    font.setBold(true);
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(kMaroon);
    painter.drawText(QPoint(44, 30), QStringLiteral("Meno Priezvisko  1.1.1980  Januar 2024"));
    painter.drawText(QPoint(44, 460), QStringLiteral("Pocet dni zivota: 16071"));
    return image;
}

std::vector<QPoint> PixelsOfColour(const QImage& image, const QColor& colour) {
    std::vector<QPoint> points;
    const QRgb wanted = colour.rgb();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == wanted) {
                points.emplace_back(x, y);
            }
        }
    }
    return points;
}

}  // namespace bio::test
