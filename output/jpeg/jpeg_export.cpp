/*
 * Encodes a chart into an in-memory JPEG with CompressRgb32, converting it to RGB32 first when
 * needed, taking ownership of the returned stream and turning failures into exceptions; also
 * appends ".jpg" by a four-character rule.
 */
#include "output/jpeg/jpeg_export.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "output/jpeg/jpeg_compressor.h"

namespace bio {

namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace

std::vector<unsigned char> EncodeChartJpeg(const QImage& chart) {
    // convertToFormat returns a new image; the chart itself is only read.
    const QImage rgb = chart.format() == QImage::Format_RGB32
                           ? chart
                           : chart.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() && !chart.isNull()) {
        throw OutOfMemoryError();  // Qt reports a failed allocation with a null image
    }
    const Rgb32Raster raster{rgb.constBits(), rgb.bytesPerLine(),
                             static_cast<unsigned>(rgb.width()),
                             static_cast<unsigned>(rgb.height())};
    const CompressOutcome outcome = CompressRgb32(raster);
    // Wrapped before the failure check, so the stream is released with std::free on every path,
    // including the throw below and a failed vector copy.
    const std::unique_ptr<unsigned char, FreeDeleter> stream(outcome.data);
    if (outcome.failed) {
        ThrowJpegFailure(outcome.msgCode);
    }
    try {
        return std::vector<unsigned char>(stream.get(), stream.get() + outcome.size);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

QString ApplyJpegExtensionRule(const QString& path) {
    // For example, "chart.png" is kept, while "chart.jpeg" has a 'j' four from the end and becomes
    // "chart.jpeg.jpg".
    if (path.size() < 4 || path.at(path.size() - 4) != QLatin1Char('.')) {
        return path + QStringLiteral(".jpg");
    }
    return path;
}

}  // namespace bio
