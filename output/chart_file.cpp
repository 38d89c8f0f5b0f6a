#include "chart_file.h"

#include <stdexcept>

#include "file_writer.h"
#include "jpeg_export.h"
#include "pdf_export.h"
#include "png_export.h"

namespace bio {

std::vector<unsigned char> EncodeChart(const QImage& chart, ChartFileFormat format,
                                       const std::optional<QDateTime>& pdfCreated) {
    switch (format) {
        case ChartFileFormat::Png:
            return EncodeChartPng(chart);
        case ChartFileFormat::Jpeg:
            return EncodeChartJpeg(chart);
        case ChartFileFormat::Pdf:
            return EncodeChartPdfPage(chart, pdfCreated);
    }
    throw std::invalid_argument("unknown chart file format");
}

void SaveChartFile(const QImage& chart, const QString& path, ChartFileFormat format) {
    const std::vector<unsigned char> bytes = EncodeChart(chart, format);
    ReplaceFileContents(path, bytes);
}

}  // namespace bio
