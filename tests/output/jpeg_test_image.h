#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <vector>

namespace bio::test {

inline const QColor kCurveBlue(0, 0, 255);
inline const QColor kCurveGreen(0, 128, 0);
inline const QColor kCurveRed(255, 0, 0);
inline const QColor kMaroon(128, 0, 0);

// A 640 x 480 image that looks like a chart: white, a black grid, three 1-pixel sine curves in
// the curve colours, each in a band of its own, and a line of maroon text. Independent of the
// real renderer so that the encoder's tests stand on their own.
QImage MakeChartLikeImage();

// The pixels of `image` that have exactly `colour`.
std::vector<QPoint> PixelsOfColour(const QImage& image, const QColor& colour);

}  // namespace bio::test
