#pragma once

#include <QImage>
#include <QRect>

namespace bio {

// The rectangle the chart is stretched into on a printable page of W x H device pixels:
// (150, 150) up to (W - 150, H/2 - 150), right and bottom edges exclusive.
QRect ChartPrintRect(int pageWidth, int pageHeight);

// Prints the chart on one portrait page of the default printer. Errors are thrown as
// std::runtime_error with the user-facing text.
void PrintChart(const QImage& chart);

}  // namespace bio
