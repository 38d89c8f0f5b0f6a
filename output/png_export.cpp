#include "output/png_export.h"

#include <QBuffer>
#include <QByteArray>
#include <new>
#include <stdexcept>

#include "output/encode_errors.h"

namespace bio {

std::vector<unsigned char> EncodeChartPng(const QImage& chart) {
    RequireMemoryHeadroom();
    try {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        if (chart.isNull() || !buffer.open(QIODevice::WriteOnly) || !chart.save(&buffer, "PNG")) {
            throw std::runtime_error("Cannot encode PNG image");
        }
        return std::vector<unsigned char>(encoded.begin(), encoded.end());
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

}  // namespace bio
