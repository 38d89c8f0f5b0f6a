#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "output/encode_errors.h"

namespace bio {

// Encodes the chart as a baseline JFIF file in memory (libjpeg, RGB samples, float DCT,
// quality 90 with baseline forced, 2x2 luminance sampling). Any QImage is accepted: RGB32 rows
// go to libjpeg as they are, other formats are converted to RGB32 on a copy; the chart is never
// altered. Width and height come from the raster.
// Throws JpegError ("JPEG error #N", a std::runtime_error) when libjpeg fails and
// OutOfMemoryError ("Out of memory", a std::runtime_error) when memory runs out.
std::vector<unsigned char> EncodeChartJpeg(const QImage& chart);

// Appends ".jpg" unless the fourth character from the end is a "."; shorter names always get it.
QString ApplyJpegExtensionRule(const QString& path);

}  // namespace bio
