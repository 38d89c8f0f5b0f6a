#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <semaphore>

#include "calc_state.h"
#include "chart_file_format.h"
#include "chart_renderer.h"
#include "tool_io.h"

namespace bio {

// Limits how many charts are drawn and encoded at once; writing them (and waiting for the disk)
// happens outside, so slow writes do not hold a processor idle.
class DrawingSlots {
  public:
    explicit DrawingSlots(int count) : slots_(count) {}
    void Acquire() { slots_.acquire(); }
    void Release() { slots_.release(); }

  private:
    std::counting_semaphore<> slots_;
};

// Where the charts of one request go.
struct ChartTarget {
    QString path;  // a file; "-" for standard output; empty for none
    ChartFileFormat format = ChartFileFormat::Png;
    DrawingSlots* drawingSlots = nullptr;  // none: no limit
    std::optional<QDateTime> pdfCreated;   // none: the clock's
    int descriptor = -1;                   // the open descriptor `path` names, else -1
};

// The file of month `month` (1..12) of an all-months request: "chart.png" -> "chart-03.png".
QString MonthFileName(const QString& path, int month);

// Whether `path` has a name before its extension for MonthFileName to number: ".png" has none,
// and "-03.png" would be a hidden file's name turned into what a shell reads as an option.
bool HasMonthStem(const QString& path);

// Draws the charts of an accepted request, one month or, for period month 99, all twelve in
// order: each on a fresh template copy, handed to `onChart` (for its JSON) and written to the
// target. A failure throws std::runtime_error naming the file; the months before it stay written.
void RenderRequestCharts(CalcState& state, const RenderInputs& inputs, const ChartTarget& target,
                         ToolIo& io, const std::function<void(const CalcState&)>& onChart);

}  // namespace bio
