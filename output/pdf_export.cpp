#include "output/pdf_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <new>
#include <stdexcept>

#include "output/chart_page.h"
#include "output/pdf_creation_date.h"

namespace bio {

namespace {

// As QPrinter's HighResolution mode.
constexpr int kDeviceDpi = 1200;
constexpr qreal kMarginPoints = 10;

[[noreturn]] void ThrowCannotEncode() {
    throw std::runtime_error("Cannot encode PDF page");
}

// The writer and the painter end before the buffer is read: the file is complete only then.
void DrawPage(QBuffer& buffer, const QImage& chart) {
    QPdfWriter writer(&buffer);
    // Set although they are Qt's defaults today: the page must not change with Qt's version.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
                             QPageLayout::Point);
    if (!writer.setPageLayout(layout)) {
        ThrowCannotEncode();
    }
    writer.setResolution(kDeviceDpi);
    QPainter painter;
    if (!painter.begin(&writer)) {
        ThrowCannotEncode();
    }
    DrawChartOnPage(painter, chart, layout.paintRectPixels(kDeviceDpi).size());
    if (!painter.end()) {
        ThrowCannotEncode();
    }
}

}  // namespace

std::vector<unsigned char> EncodeChartPdfPage(const QImage& chart,
                                              const std::optional<QDateTime>& created) {
    if (chart.isNull()) {
        ThrowCannotEncode();
    }
    RequireMemoryHeadroom();
    try {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        if (!buffer.open(QIODevice::WriteOnly)) {
            ThrowCannotEncode();
        }
        DrawPage(buffer, chart);
        std::vector<unsigned char> pdf(encoded.begin(), encoded.end());
        if (created) {
            SetPdfCreationDate(pdf, *created);
        }
        return pdf;
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

}  // namespace bio
