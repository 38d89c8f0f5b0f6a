#pragma once

#include <QImage>
#include <vector>

#include "output/encode_errors.h"

namespace bio {

// Encodes the chart as a PNG file in memory, with Qt's PNG writer at its default settings (the
// bytes QImage::save gives for "PNG"). Throws std::runtime_error("Cannot encode PNG image")
// when the writer fails (a null image among others) and OutOfMemoryError ("Out of memory")
// when memory runs out.
std::vector<unsigned char> EncodeChartPng(const QImage& chart);

}  // namespace bio
