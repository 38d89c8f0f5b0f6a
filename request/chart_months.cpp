#include "request/chart_months.h"

#include "output/files/name_target.h"

namespace bio {

QString MonthFileName(const QString& path, int month) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1) {
        dot = path.size();  // no extension (or a dot file): the number goes at the end
    }
    return path.left(dot) + QStringLiteral("-%1").arg(month, 2, 10, QLatin1Char('0')) +
           path.mid(dot);
}

bool HasMonthStem(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView last = QStringView(path).mid(slash + 1);
    // "DIR/", "." and ".." name folders: the months would be "DIR/-01" and on.
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")) {
        return false;
    }
    return path.lastIndexOf(QLatin1Char('.')) != slash + 1;
}

QStringList ChartPaths(const CalcState& state, const QString& path) {
    if (state.PeriodMonth != AllMonthsCode) {
        return {path};
    }
    QStringList paths;
    for (int month = 1; month <= 12; ++month) {
        paths << MonthFileName(path, month);
    }
    return paths;
}

QString BatchFileName(const QString& pattern, int row, int digits) {
    QString name = pattern;
    return name.replace(QLatin1String("{n}"),
                        QStringLiteral("%1").arg(row, digits, 10, QLatin1Char('0')));
}

QList<QByteArray> ReplacedFileIdentities(const QStringList& paths) {
    QList<QByteArray> identities;
    identities.reserve(paths.size());
    for (const QString& path : paths) {
        identities << ReplacedFileIdentity(path);
    }
    return identities;
}

QString MonthsSharingAFile(const QStringList& paths, const QList<QByteArray>& identities) {
    for (qsizetype i = 0; i < identities.size(); ++i) {
        const qsizetype earlier = identities[i].isEmpty() ? -1 : identities.indexOf(identities[i]);
        if (earlier >= 0 && earlier < i) {
            return QStringLiteral("%1 and %2 are one file: two months cannot both be written")
                .arg(paths[earlier], paths[i]);
        }
    }
    return {};
}

QString MonthsSharingAFile(const QStringList& paths) {
    return MonthsSharingAFile(paths, ReplacedFileIdentities(paths));
}

}  // namespace bio
