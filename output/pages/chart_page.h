#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

namespace bio {

// The rectangle the chart is stretched into on a printable page of W x H device pixels:
// (150, 150) up to (W - 150, H/2 - 150), right and bottom edges exclusive.
QRect ChartPrintRect(int pageWidth, int pageHeight);

// Draws the chart as the printed page shows it: stretched into ChartPrintRect of the printable
// area, whole pixels repeated or dropped, never blended, and the lower half left empty. The
// painter's origin is the top-left corner of the printable area and its unit one device pixel,
// as on a printer's or a PDF writer's page. The painter's render hints are changed.
void DrawChartOnPage(QPainter& painter, const QImage& chart, QSize printableArea);

}  // namespace bio
