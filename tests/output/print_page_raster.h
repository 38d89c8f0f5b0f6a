#pragma once

#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <vector>

namespace bio::test {

// What pdfinfo says about a captured document.
struct PdfSummary {
    int pages = 0;
    QSizeF pageSizePt;  // of the first page, as shown (after its rotation)
    QString paperName;  // the name pdfinfo gives that size, as "A4"; empty if none
    int rotation = -1;
};
PdfSummary ReadPdfSummary(const QString& pdf);

// The first page rendered by pdftoppm at dpi without anti-aliasing, whole or cropped to a
// rectangle in pixels of that resolution. A null image if pdftoppm failed.
QImage RasterisePage(const QString& pdf, int dpi, const QRect& crop = {});

// A stretch of equal pixels along a one-pixel strip.
struct ColourRun {
    QRgb colour = 0;
    int start = 0;
    int length = 0;
};
std::vector<ColourRun> ColourRuns(const QImage& strip);

}  // namespace bio::test
