#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace bio {

// Encodes the chart as a baseline JFIF file in memory (libjpeg, float DCT, quality 90).
// Throws std::runtime_error("JPEG error #N") when libjpeg fails, std::bad_alloc when memory runs
// out.
std::vector<unsigned char> EncodeChartJpeg(const QImage& chart);

// Appends ".jpg" unless the fourth character from the end is a ".".
QString ApplyJpegExtensionRule(const QString& path);

// Encodes the chart, then replaces `path` with the result; an existing file is never left empty
// or partly written. Throws std::runtime_error("Cannot create file PATH") and friends.
void SaveChartJpeg(const QImage& chart, const QString& path);

}  // namespace bio
