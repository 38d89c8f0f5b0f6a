#include "output/pages/chart_page.h"

#include <QPainter>

namespace bio {

// Margins are fixed in device pixels, so the chart grows with the printer's resolution. H / 2
// drops the odd row, as the page's lower half is simply left blank.
QRect ChartPrintRect(int pageWidth, int pageHeight) {
    constexpr int kMargin = 150;
    return QRect(kMargin, kMargin, pageWidth - 2 * kMargin, pageHeight / 2 - 2 * kMargin);
}

void DrawChartOnPage(QPainter& painter, const QImage& chart, QSize printableArea) {
    // No smoothing (so a PDF carries no /Interpolate) and lossless embedding (Qt's PDF engine
    // would otherwise store the raster as a JPEG).
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(ChartPrintRect(printableArea.width(), printableArea.height()), chart);
}

}  // namespace bio
