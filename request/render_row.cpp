/*
 * Draws and encodes the charts of one accepted request on a thread's reused RenderContext.
 * RenderRow picks the months, one or 1 to 12 for AllMonthsCode, and calls MonthChart for each.
 * MonthChart names the month's file, draws it through DrawnChart only when there is a path, and
 * builds its JSON line through MonthJson when the settings ask. Every exception is caught in
 * RenderRow and kept as the row's failure, next to the charts already made.
 */
#include "request/render_row.h"

#include <new>
#include <stdexcept>

#include "chart/assets/chart_template.h"
#include "chart/chart_renderer.h"
#include "core/compatibility.h"
#include "core/day_counting.h"
#include "output/chart_file.h"
#include "request/chart_json.h"
#include "request/chart_months.h"

namespace bio {

namespace {

// Draws the month on the context's raster and encodes it.
std::vector<unsigned char> DrawnChart(CalcState month, const QString& path,
                                      const RowRequest& request, const RowSettings& settings,
                                      const RenderInputs& inputs, RenderContext& context) {
    // Every month starts from the template, because the raster and its drawn rectangles carry over
    // from this thread's previous chart.
    ResetToTemplate(context.raster, context.drawn);
    if (context.raster.bits() == nullptr) {
        throw std::bad_alloc();  // Qt gives a null image when memory runs out
    }
    // A request's own glyph table is wrapped together with the context's window glyphs; without
    // one, the context's glyphs are used directly.
    if (request.glyphs) {
        TableGlyphs glyphs(*request.glyphs, ChartCanvas::WindowGlyphs(context.glyphs));
        RenderChart(month, context.raster, inputs, glyphs, &context.drawn);
    } else {
        RenderChart(month, context.raster, inputs, ChartCanvas::WindowGlyphs(context.glyphs),
                    &context.drawn);
    }
    try {
        return EncodeChart(context.raster, settings.format, settings.pdfCreated, &context.drawn);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(path, QString::fromUtf8(e.what())).toStdString());
    }
}

// The month's line of JSON, from its values alone.
QByteArray MonthJson(const CalcState& month, const RowRequest& request,
                     const RowSettings& settings) {
    const BirthDate birth = BirthDateOf(month);
    const QDate& today = settings.today;
    // The day of life is counted to settings.today, not to the clock, so every line of a run
    // counts to the same day.
    QJsonObject object = ChartJson(birth, month.PeriodMonth, month.PeriodYear,
                                   CountDayOfLife(birth, today.day(), today.month(), today.year()));
    if (request.row) {
        object.insert(QStringLiteral("row"), *request.row);
    }
    if (request.partner) {
        object.insert(QStringLiteral("compatibility"),
                      CompatibilityJson(CompatibilityOf(birth, *request.partner)));
    }
    return JsonLine(object);
}

// A chart is drawn only where it has a file to go to; its JSON needs none.
RowChart MonthChart(const CalcState& month, const RowRequest& request, const RowSettings& settings,
                    const RenderInputs& inputs, RenderContext& context, bool monthFile) {
    RowChart chart;
    // For period 99 each month gets its own name from MonthFileName; otherwise every chart keeps
    // the request's path.
    chart.path = monthFile ? MonthFileName(request.path, month.PeriodMonth) : request.path;
    chart.descriptor = request.descriptor;
    // With no path, `bytes` stays empty and the raster is not touched.
    if (!request.path.isEmpty()) {
        chart.bytes = DrawnChart(month, chart.path, request, settings, inputs, context);
    }
    if (settings.json) {
        chart.json = MonthJson(month, request, settings);
    }
    return chart;
}

}  // namespace

RenderedRow RenderRow(const RowRequest& request, const RowSettings& settings,
                      RenderContext& context) {
    RenderedRow result;
    try {
        const bool allMonths = request.state.PeriodMonth == AllMonthsCode;
        // Checked before anything is drawn: a period-99 path without a month stem could not give
        // twelve separate file names.
        if (allMonths && !request.path.isEmpty() && !HasMonthStem(request.path)) {
            throw std::runtime_error(QStringLiteral("%1: period month 99 writes FILE-01.EXT to "
                                                    "FILE-12.EXT, and this name has no FILE")
                                         .arg(request.path)
                                         .toStdString());
        }
        const RenderInputs inputs{request.name, request.maiden, settings.today, settings.locale};
        // PeriodMonth 5 gives first = last = 5 and one chart; AllMonthsCode gives 1 to 12.
        const int first = allMonths ? 1 : request.state.PeriodMonth;
        const int last = allMonths ? 12 : request.state.PeriodMonth;
        result.charts.reserve(static_cast<std::size_t>(last - first + 1));
        for (int month = first; month <= last; ++month) {
            // Each month works on a copy, so request.state keeps its 99.
            CalcState state = request.state;
            state.PeriodMonth = month;
            // No target stays no target: a month has no file to name then.
            result.charts.push_back(MonthChart(state, request, settings, inputs, context,
                                               allMonths && !request.path.isEmpty()));
        }
    } catch (...) {
        // Charts pushed before the throw stay in result.charts; the Failure is made from inside
        // the handler.
        result.failure = CaughtFailure();
    }
    return result;
}

}  // namespace bio
