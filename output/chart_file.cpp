#include "output/chart_file.h"

#include <stdexcept>

#include "output/files/file_writer.h"
#include "output/files/staged_file.h"
#include "output/jpeg/jpeg_export.h"
#include "output/jpeg/template_jpeg.h"
#include "output/pages/pdf_export.h"
#include "output/png_export.h"

namespace bio {

std::vector<unsigned char> EncodeChart(const QImage& chart, ChartFileFormat format,
                                       const std::optional<QDateTime>& pdfCreated,
                                       const std::vector<QRect>* drawn) {
    switch (format) {
        case ChartFileFormat::Png:
            return EncodeChartPng(chart);
        case ChartFileFormat::Jpeg:
            return drawn != nullptr ? EncodeDrawnChartJpeg(chart, *drawn) : EncodeChartJpeg(chart);
        case ChartFileFormat::Pdf:
            return EncodeChartPdfPage(chart, pdfCreated);
    }
    throw std::invalid_argument("unknown chart file format");
}

void SaveChartFile(const QImage& chart, const QString& path, ChartFileFormat format,
                   const std::vector<QRect>* drawn) {
    const std::vector<unsigned char> bytes = EncodeChart(chart, format, std::nullopt, drawn);
    ReplaceFileContents(path, bytes);
}

}  // namespace bio
