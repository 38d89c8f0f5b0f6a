#include "chart_encoding.h"

#include <QBuffer>
#include <stdexcept>

#include "jpeg_export.h"

namespace bio {

QByteArray EncodeChartBytes(const QImage& chart, ChartFileFormat format) {
    switch (format) {
        case ChartFileFormat::Jpeg: {
            const std::vector<unsigned char> bytes = EncodeChartJpeg(chart);
            return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<qsizetype>(bytes.size()));
        }
        case ChartFileFormat::Png: {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!chart.save(&buffer, "PNG")) {
                throw std::runtime_error("PNG encoding failed");
            }
            return bytes;
        }
        case ChartFileFormat::Pdf:
            break;
    }
    throw std::runtime_error("PDF not available yet");
}

}  // namespace bio
