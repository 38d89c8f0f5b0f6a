#pragma once

#include <QImage>
#include <QString>

namespace bio {

enum class ChartFileFormat { Png, Jpeg };

// The format a file name asks for by its extension (.png, .jpg or .jpeg, any case); false when
// it names neither.
bool ChartFormatOf(const QString& path, ChartFileFormat& format);

// The file of month `month` (1..12) of an all-months run: "chart.png" -> "chart-03.png".
QString MonthFileName(const QString& path, int month);

// Writes the chart; the file appears whole or not at all (a temporary file in the same folder is
// renamed over it). Throws std::runtime_error with a message for the user.
void WriteChartFile(const QImage& chart, const QString& path, ChartFileFormat format);

}  // namespace bio
