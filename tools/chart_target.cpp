#include "tools/chart_target.h"

#include <sys/stat.h>
#include <QFile>

#include "output/name_target.h"

namespace bio {

namespace {

bool GoesToFile(const RowChart& chart) {
    return !chart.path.isEmpty() && chart.path != QLatin1String("-") && chart.descriptor < 0;
}

}  // namespace

void WriteChart(const RowChart& chart, ToolIo& io) {
    if (chart.path == QLatin1String("-")) {
        io.WriteOut(chart.bytes);
    } else if (chart.descriptor >= 0) {
        io.WriteTo(chart.descriptor, chart.path, chart.bytes);
    } else if (!chart.path.isEmpty()) {
        io.SaveFile(chart.path, chart.bytes);
    }
}

std::unique_ptr<PendingSave> BeginChart(const RowChart& chart, ToolIo& io) {
    if (GoesToFile(chart)) {
        return io.BeginSave(chart.path, chart.bytes);
    }
    WriteChart(chart, io);
    return nullptr;
}

QString MonthsSharingAFile(const QStringList& paths) {
    QList<QByteArray> identities;
    for (const QString& path : paths) {
        const QByteArray identity = ReplacedFileIdentity(path);
        const qsizetype earlier = identity.isEmpty() ? -1 : identities.indexOf(identity);
        if (earlier >= 0) {
            return QStringLiteral("%1 and %2 are one file: two months cannot both be written")
                .arg(paths[earlier], path);
        }
        identities << identity;
    }
    return {};
}

bool IsTheOpenFile(const QString& path, int fd) {
    struct stat open;
    struct stat named;
    return fstat(fd, &open) == 0 && S_ISREG(open.st_mode) &&
           stat(QFile::encodeName(path).constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace bio
