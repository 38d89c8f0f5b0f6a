#pragma once

#include <QImage>

namespace bio::test {

// A 640 x 480 chart stand-in for measuring where and how the chart lands on paper: 4 x 3 blocks
// of 160 x 160 pixels in distinct colours, none white, crossed by one-pixel black lines at
// column LineColumn and row LineRow.
inline constexpr int ImageWidth = 640;
inline constexpr int ImageHeight = 480;
inline constexpr int BlockSize = 160;
inline constexpr int LineColumn = 400;
inline constexpr int LineRow = 400;

QRgb BlockColour(int blockColumn, int blockRow);
QRgb LineColour();

// format: QImage::Format_Indexed8 (palette, like the chart) or a 32-bit format.
QImage PlacementImage(QImage::Format format);

}  // namespace bio::test
