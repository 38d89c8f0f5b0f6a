#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/calc_state.h"

namespace bio {

// The file of month `month` (1..12) of an all-months request: "chart.png" -> "chart-03.png".
QString MonthFileName(const QString& path, int month);

// Whether `path` has a name before its extension for MonthFileName to number: ".png" has none,
// and "-03.png" would be a hidden file's name turned into what a shell reads as an option; a
// folder's name ("DIR/", ".", "..") has none either.
bool HasMonthStem(const QString& path);

// The names the charts of an accepted request go to, in order: the target's path, or the twelve
// month names for period month 99.
QStringList ChartPaths(const CalcState& state, const QString& path);

// Where two of `paths` (the months of period 99) are one file, by a link or otherwise, the
// refusal that says which; else empty. Writing both would leave one month where two were asked
// for.
QString MonthsSharingAFile(const QStringList& paths);
// The same over the ReplacedFileIdentities of `paths`, for a caller that needs them too.
QString MonthsSharingAFile(const QStringList& paths, const QList<QByteArray>& identities);

// ReplacedFileIdentity of each of `paths`, in order.
QList<QByteArray> ReplacedFileIdentities(const QStringList& paths);

// "{n}" of a batch's pattern replaced by the row number, zero-padded to `digits`.
QString BatchFileName(const QString& pattern, int row, int digits);

}  // namespace bio
