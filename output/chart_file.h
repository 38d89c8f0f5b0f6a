#pragma once

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "output/chart_file_format.h"
#include "output/encode_errors.h"

namespace bio {

// The chart encoded as a whole file of `format`: EncodeChartPng, EncodeChartJpeg or
// EncodeChartPdfPage (dated `pdfCreated`, else by the clock), with their errors. When `drawn`
// is given, the chart was a copy of the template on which only those areas were painted, and
// a JPEG file is made from the template's blocks (EncodeDrawnChartJpeg): the same bytes, sooner.
std::vector<unsigned char> EncodeChart(const QImage& chart, ChartFileFormat format,
                                       const std::optional<QDateTime>& pdfCreated = std::nullopt,
                                       const std::vector<QRect>* drawn = nullptr);

// Encodes the chart first, then puts the file in place with ReplaceFileContents: a failure
// never leaves an existing file changed, nor an empty or partial file behind. Throws the errors
// of the encoder and those of ReplaceFileContents ("Cannot create file PATH", "Cannot write
// file PATH").
// `drawn` as for EncodeChart.
void SaveChartFile(const QImage& chart, const QString& path, ChartFileFormat format,
                   const std::vector<QRect>* drawn = nullptr);

}  // namespace bio
