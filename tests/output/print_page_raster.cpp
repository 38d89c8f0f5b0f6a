#include "tests/output/print_page_raster.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace bio::test {

namespace {

constexpr int ToolTimeoutMs = 60000;

bool RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(ToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return false;
    }
    if (out != nullptr) {
        *out = process.readAllStandardOutput();
    }
    return true;
}

}  // namespace

PdfSummary ReadPdfSummary(const QString& pdf) {
    PdfSummary summary;
    QByteArray out;
    if (!RunTool("pdfinfo", {pdf}, &out)) {
        return summary;
    }
    const QString text = QString::fromUtf8(out);
    const auto pages =
        QRegularExpression(R"(^Pages:\s+(\d+))", QRegularExpression::MultilineOption).match(text);
    const auto size = QRegularExpression(R"(^Page size:\s+([\d.]+) x ([\d.]+) pts(?: \((.+)\))?)",
                                         QRegularExpression::MultilineOption)
                          .match(text);
    const auto rotation =
        QRegularExpression(R"(^Page rot:\s+(\d+))", QRegularExpression::MultilineOption)
            .match(text);
    if (pages.hasMatch()) {
        summary.pages = pages.captured(1).toInt();
    }
    if (size.hasMatch()) {
        summary.pageSizePt = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
        summary.paperName = size.captured(3);
    }
    if (rotation.hasMatch()) {
        summary.rotation = rotation.captured(1).toInt();
    }
    return summary;
}

QImage RasterisePage(const QString& pdf, int dpi, const QRect& crop) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return {};
    }
    QStringList args{"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", "-aa",
                     "no", "-aaVector",          "no"};
    if (!crop.isNull()) {
        args << "-x" << QString::number(crop.x()) << "-y" << QString::number(crop.y()) << "-W"
             << QString::number(crop.width()) << "-H" << QString::number(crop.height());
    }
    const QString prefix = dir.filePath("page");
    args << pdf << prefix;
    if (!RunTool("pdftoppm", args)) {
        return {};
    }
    return QImage(prefix + ".ppm").convertToFormat(QImage::Format_RGB32);
}

std::vector<ColourRun> ColourRuns(const QImage& strip) {
    std::vector<ColourRun> runs;
    const bool across = strip.height() == 1;
    const int length = across ? strip.width() : strip.height();
    for (int i = 0; i < length; ++i) {
        const QRgb colour = (across ? strip.pixel(i, 0) : strip.pixel(0, i)) | 0xff000000;
        if (runs.empty() || runs.back().colour != colour) {
            runs.push_back({colour, i, 0});
        }
        ++runs.back().length;
    }
    return runs;
}

}  // namespace bio::test
