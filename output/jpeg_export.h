#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "jpeg_errors.h"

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

// Encodes the chart first, then replaces `path` with the result through ReplaceFileContents
// (links followed, only a regular file replaced, owner and mode kept); a failure never leaves
// an existing file changed, nor an empty or partial file behind. Throws the errors of
// EncodeChartJpeg, std::runtime_error("Cannot create file PATH") when the file cannot be created
// or replaced and std::runtime_error("Cannot write file PATH") when writing it fails.
void SaveChartJpeg(const QImage& chart, const QString& path);

}  // namespace bio
