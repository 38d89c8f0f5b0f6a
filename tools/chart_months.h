#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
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
};

// The file of month `month` (1..12) of an all-months request: "chart.png" -> "chart-03.png".
QString MonthFileName(const QString& path, int month);

// Draws the charts of an accepted request, one month or, for period month 99, all twelve in
// order: each on a fresh template copy, handed to `onChart` (for its JSON) and written to the
// target. A failure throws std::runtime_error naming the file; the months before it stay written.
void RenderRequestCharts(CalcState& state, const RenderInputs& inputs, const ChartTarget& target,
                         ToolIo& io, const std::function<void(const CalcState&)>& onChart);

}  // namespace bio
