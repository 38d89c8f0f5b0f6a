#include "chart_months.h"

#include <stdexcept>

#include "chart_file.h"
#include "chart_template.h"

namespace bio {

namespace {

class SlotGuard {
  public:
    explicit SlotGuard(DrawingSlots* drawingSlots) : slots_(drawingSlots) {
        if (slots_ != nullptr) {
            slots_->Acquire();
        }
    }
    ~SlotGuard() {
        if (slots_ != nullptr) {
            slots_->Release();
        }
    }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;

  private:
    DrawingSlots* slots_;
};

}  // namespace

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
    return path.lastIndexOf(QLatin1Char('.')) != slash + 1;
}

void RenderRequestCharts(CalcState& state, const RenderInputs& inputs, const ChartTarget& target,
                         ToolIo& io, const std::function<void(const CalcState&)>& onChart) {
    const bool allMonths = state.PeriodMonth == AllMonthsCode;
    const int first = allMonths ? 1 : state.PeriodMonth;
    const int last = allMonths ? 12 : state.PeriodMonth;
    if (allMonths && !target.path.isEmpty() && !HasMonthStem(target.path)) {
        throw std::runtime_error(QStringLiteral("%1: period month 99 writes FILE-01.EXT to "
                                                "FILE-12.EXT, and this name has no FILE")
                                     .arg(target.path)
                                     .toStdString());
    }
    for (int month = first; month <= last; ++month) {
        state.PeriodMonth = month;
        const QString path = allMonths ? MonthFileName(target.path, month) : target.path;
        std::vector<unsigned char> bytes;
        {
            SlotGuard slot(target.drawingSlots);
            // One raster per thread, reset for every chart.
            thread_local QImage chart;
            ResetToTemplate(chart);
            RenderChart(state, chart, inputs);
            if (onChart) {
                onChart(state);
            }
            if (target.path.isEmpty()) {
                continue;
            }
            try {
                bytes = EncodeChart(chart, target.format, target.pdfCreated);
            } catch (const std::exception& e) {
                throw std::runtime_error(
                    QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())).toStdString());
            }
        }
        if (target.path == QLatin1String("-")) {
            io.WriteOut(bytes);
        } else if (target.descriptor >= 0) {
            io.WriteTo(target.descriptor, path, bytes);
        } else {
            io.SaveFile(path, bytes);
        }
    }
}

}  // namespace bio
