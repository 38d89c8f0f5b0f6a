#include "output/chart_file_format.h"

namespace bio {

std::optional<ChartFileFormat> ChartFormatFromName(QStringView name) {
    const auto is = [name](const char* word) {
        return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (is("png")) {
        return ChartFileFormat::Png;
    }
    // The word the file extension uses as well as the format's own name.
    if (is("jpeg") || is("jpg")) {
        return ChartFileFormat::Jpeg;
    }
    if (is("pdf")) {
        return ChartFileFormat::Pdf;
    }
    return std::nullopt;
}

std::optional<ChartFileFormat> ChartFormatOfPath(const QString& path) {
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return std::nullopt;
    }
    return ChartFormatFromName(name.mid(dot + 1));
}

}  // namespace bio
