#include "request/render_row.h"

#include <new>
#include <stdexcept>

#include "chart/assets/chart_template.h"
#include "chart/chart_renderer.h"
#include "core/compatibility.h"
#include "output/chart_file.h"
#include "request/chart_json.h"
#include "request/chart_months.h"

namespace bio {

namespace {

RowChart DrawMonth(const CalcState& month, const RowRequest& request, const RowSettings& settings,
                   const RenderInputs& inputs, RenderContext& context, bool monthFile) {
    RowChart chart;
    chart.path = monthFile ? MonthFileName(request.path, month.PeriodMonth) : request.path;
    chart.descriptor = request.descriptor;
    ResetToTemplate(context.raster, context.drawn);
    if (context.raster.bits() == nullptr) {
        throw std::bad_alloc();  // Qt gives a null image when memory runs out
    }
    CalcState drawn = month;
    if (request.glyphs) {
        TableGlyphs glyphs(*request.glyphs, ChartCanvas::WindowGlyphs(context.glyphs));
        RenderChart(drawn, context.raster, inputs, glyphs, &context.drawn);
    } else {
        RenderChart(drawn, context.raster, inputs, ChartCanvas::WindowGlyphs(context.glyphs),
                    &context.drawn);
    }
    if (!request.path.isEmpty()) {
        try {
            chart.bytes =
                EncodeChart(context.raster, settings.format, settings.pdfCreated, &context.drawn);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            throw std::runtime_error(QStringLiteral("%1: %2")
                                         .arg(chart.path, QString::fromUtf8(e.what()))
                                         .toStdString());
        }
    }
    if (settings.json) {
        QJsonObject object = ChartJson(drawn, DayOfLifeOn(drawn, inputs.today));
        if (request.row) {
            object.insert(QStringLiteral("row"), *request.row);
        }
        if (request.partner) {
            object.insert(QStringLiteral("compatibility"),
                          CompatibilityJson(CompatibilityOf(BirthDateOf(drawn), *request.partner)));
        }
        chart.json = JsonLine(object);
    }
    return chart;
}

}  // namespace

RenderedRow RenderRow(const RowRequest& request, const RowSettings& settings,
                      RenderContext& context) {
    RenderedRow result;
    try {
        const bool allMonths = request.state.PeriodMonth == AllMonthsCode;
        if (allMonths && !request.path.isEmpty() && !HasMonthStem(request.path)) {
            throw std::runtime_error(QStringLiteral("%1: period month 99 writes FILE-01.EXT to "
                                                    "FILE-12.EXT, and this name has no FILE")
                                         .arg(request.path)
                                         .toStdString());
        }
        const RenderInputs inputs{request.name, request.maiden, settings.today, settings.locale};
        const int first = allMonths ? 1 : request.state.PeriodMonth;
        const int last = allMonths ? 12 : request.state.PeriodMonth;
        result.charts.reserve(static_cast<std::size_t>(last - first + 1));
        for (int month = first; month <= last; ++month) {
            CalcState state = request.state;
            state.PeriodMonth = month;
            // No target stays no target: a month has no file to name then.
            result.charts.push_back(DrawMonth(state, request, settings, inputs, context,
                                              allMonths && !request.path.isEmpty()));
        }
    } catch (...) {
        result.failure = CaughtFailure();
    }
    return result;
}

}  // namespace bio
