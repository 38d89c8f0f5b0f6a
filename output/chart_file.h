#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

#include "output/chart_file_format.h"
#include "output/encode_errors.h"

namespace bio {

// The chart encoded as a whole file of `format`: EncodeChartPng, EncodeChartJpeg or
// EncodeChartPdfPage (dated `pdfCreated`, else by the clock), with their errors.
std::vector<unsigned char> EncodeChart(const QImage& chart, ChartFileFormat format,
                                       const std::optional<QDateTime>& pdfCreated = std::nullopt);

// Encodes the chart first, then puts the file in place with ReplaceFileContents: a failure
// never leaves an existing file changed, nor an empty or partial file behind. Throws the errors
// of the encoder and those of ReplaceFileContents ("Cannot create file PATH", "Cannot write
// file PATH").
void SaveChartFile(const QImage& chart, const QString& path, ChartFileFormat format);

}  // namespace bio
