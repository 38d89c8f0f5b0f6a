#include "output/pages/pdf_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <memory>
#include <new>
#include <stdexcept>

#include "output/pages/chart_page.h"
#include "output/pages/pdf_creation_date.h"

namespace bio {

namespace {

// As QPrinter's HighResolution mode.
constexpr int kDeviceDpi = 1200;
constexpr qreal kMarginPoints = 10;

[[noreturn]] void ThrowCannotEncode() {
    throw std::runtime_error("Cannot encode PDF page");
}

// A page being written. The writer and the painter end before the bytes are read: the file is
// complete only then.
struct PdfDocument {
    QByteArray encoded;
    QBuffer buffer{&encoded};
    QPdfWriter writer{&buffer};
    QPainter painter;
};

void DrawPage(PdfDocument& document, const QImage& chart) {
    QPdfWriter& writer = document.writer;
    // Set although they are Qt's defaults today: the page must not change with Qt's version.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
                             QPageLayout::Point);
    if (!writer.setPageLayout(layout)) {
        ThrowCannotEncode();
    }
    writer.setResolution(kDeviceDpi);
    QPainter& painter = document.painter;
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
        auto document = std::make_unique<PdfDocument>();
        if (!document->buffer.open(QIODevice::WriteOnly)) {
            ThrowCannotEncode();
        }
        try {
            DrawPage(*document, chart);
        } catch (const std::bad_alloc&) {
            // Memory ran out inside the painter's end: destroyed, it would end the page again,
            // fail again and throw out of its destructor, which ends the process. Its few
            // objects are left to the process's end instead.
            static_cast<void>(document.release());
            throw;
        }
        const QByteArray& encoded = document->encoded;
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
