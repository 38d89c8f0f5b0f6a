#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "calc_state.h"
#include "chart_file_format.h"
#include "chart_renderer.h"
#include "tool_io.h"

namespace bio {

// Where the charts of one request go.
struct ChartTarget {
    QString path;  // a file; "-" for standard output; empty for none
    ChartFileFormat format = ChartFileFormat::Png;
    std::optional<QDateTime> pdfCreated;  // none: the clock's
    int descriptor = -1;                  // the open descriptor `path` names, else -1
};

// One chart of a request, drawn and encoded for its target.
struct DrawnChart {
    QString path;                      // as ChartTarget::path, with the month for period 99
    std::vector<unsigned char> bytes;  // empty when the target is none
    int descriptor = -1;               // as ChartTarget::descriptor
};

// The file of month `month` (1..12) of an all-months request: "chart.png" -> "chart-03.png".
QString MonthFileName(const QString& path, int month);

// Whether `path` has a name before its extension for MonthFileName to number: ".png" has none,
// and "-03.png" would be a hidden file's name turned into what a shell reads as an option.
bool HasMonthStem(const QString& path);

// The names the charts of an accepted request go to, in order: the target's path, or the twelve
// month names for period month 99.
QStringList ChartPaths(const CalcState& state, const QString& path);

// Draws the charts of an accepted request, one month or, for period month 99, all twelve in
// order, each on the calling thread's raster reset to the template, and encodes them for the
// target; hands each to `onChart` with the state of its month. An encoding failure throws
// std::runtime_error naming the file (std::bad_alloc when memory runs out); the charts before it
// have been handed over.
void DrawRequestCharts(CalcState& state, const RenderInputs& inputs, const ChartTarget& target,
                       const std::function<void(const CalcState&, DrawnChart&&)>& onChart);

// Writes a drawn chart to its file or to standard output; for no target, nothing.
void WriteChart(const DrawnChart& chart, ToolIo& io);

}  // namespace bio
