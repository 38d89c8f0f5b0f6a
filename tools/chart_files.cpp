#include "chart_files.h"

#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "jpeg_export.h"

namespace bio {

bool ChartFormatOf(const QString& path, ChartFileFormat& format) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        format = ChartFileFormat::Png;
        return true;
    }
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        format = ChartFileFormat::Jpeg;
        return true;
    }
    return false;
}

QString MonthFileName(const QString& path, int month) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString number = QStringLiteral("-%1").arg(month, 2, 10, QLatin1Char('0'));
    return path.left(dot) + number + path.mid(dot);
}

void WriteChartFile(const QImage& chart, const QString& path, ChartFileFormat format) {
    if (format == ChartFileFormat::Jpeg) {
        SaveChartJpeg(chart, path);
        return;
    }
    QSaveFile file(path);
    // No fallback to writing in place: a failed run must not leave a partial file behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("Cannot create file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    if (!chart.save(&file, "PNG") || !file.commit()) {
        throw std::runtime_error("Cannot write file " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
}

}  // namespace bio
