#include "chart_months.h"

#include <new>
#include <stdexcept>

#include "chart_file.h"
#include "chart_template.h"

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

void DrawRequestCharts(CalcState& state, const RenderInputs& inputs, const ChartTarget& target,
                       const std::function<void(const CalcState&, DrawnChart&&)>& onChart) {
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
        // No target stays no target: a month has no file to name then.
        const bool monthFile = allMonths && !target.path.isEmpty();
        DrawnChart drawn{
            monthFile ? MonthFileName(target.path, month) : target.path, {}, target.descriptor};
        // One raster per thread, reset for every chart.
        thread_local QImage chart;
        ResetToTemplate(chart);
        if (chart.bits() == nullptr) {
            throw std::bad_alloc();  // Qt gives a null image when memory runs out
        }
        RenderChart(state, chart, inputs);
        if (!target.path.isEmpty()) {
            try {
                drawn.bytes = EncodeChart(chart, target.format, target.pdfCreated);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception& e) {
                throw std::runtime_error(QStringLiteral("%1: %2")
                                             .arg(drawn.path, QString::fromUtf8(e.what()))
                                             .toStdString());
            }
        }
        onChart(state, std::move(drawn));
    }
}

void WriteChart(const DrawnChart& chart, ToolIo& io) {
    if (chart.path == QLatin1String("-")) {
        io.WriteOut(chart.bytes);
    } else if (chart.descriptor >= 0) {
        io.WriteTo(chart.descriptor, chart.path, chart.bytes);
    } else if (!chart.path.isEmpty()) {
        io.SaveFile(chart.path, chart.bytes);
    }
}

}  // namespace bio
