#pragma once

#include <QRect>
#include <QString>

namespace bio::test {

// Measured for a queue on Debian's cups-pdf driver with its A4 default: Qt's high-resolution
// printer works in 1200 dpi device pixels, the printable area starting 167 pixels in.
inline constexpr int DeviceDpi = 1200;
inline constexpr QRect A4PrintableArea(167, 167, 9583, 13699);

// Checks that the first page of pdf shows PlacementImage stretched into the chart rectangle of
// the printable area and nothing else: the colour runs across a strip at 1200 dpi (edges and
// block borders within one device pixel of where the two scale factors put them, no blended
// colours) and, at a low resolution, white everywhere outside the rectangle.
void ExpectChartOnPage(const QString& pdf, const QRect& printableArea = A4PrintableArea);

}  // namespace bio::test
