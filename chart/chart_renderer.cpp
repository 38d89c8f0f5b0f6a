#include "chart/chart_renderer.h"

#include "chart/chart_geometry.h"
#include "chart/window_font.h"
#include "core/cycle_table.h"
#include "core/cycle_values.h"
#include "core/day_counting.h"
#include "core/month_names.h"

namespace bio {

QString ValueText(std::int32_t value) {
    return value < 0 ? QString::number(value) : QStringLiteral(" ") + QString::number(value);
}

std::int64_t DayOfLifeOn(const CalcState& state, QDate today) {
    return CountDayOfLife(BirthDateOf(state), today.day(), today.month(), today.year());
}

void DrawCurve(const CalcState& state, ChartCanvas& canvas, std::int32_t phase, std::int32_t period,
               QRgb color) {
    canvas.SetPenColor(color);
    const std::vector<std::int32_t> points =
        CurvePointsOf(phase, period, state.DaysInMonth, state.CurveMidY, state.CurveUnit);
    canvas.MoveTo(state.CurveLeft, points[0]);
    for (std::int32_t k = 1; k <= state.DaysInMonth; ++k) {
        canvas.LineTo(state.CurveLeft + state.ColumnStep * k, points[static_cast<std::size_t>(k)]);
    }
}

void DrawValueRow(const CalcState& state, ChartCanvas& canvas, std::int32_t phase,
                  std::int32_t period, QRgb color, std::int32_t row) {
    canvas.SetFontColor(color);
    const int top = state.RowsTopY + state.RowUnit + 2 * state.RowUnit * row;
    const std::vector<std::int32_t> values = ValueRowOf(phase, period, state.DaysInMonth);
    for (std::int32_t k = 1; k <= state.DaysInMonth; ++k) {
        canvas.TextOut(state.RowsLeft + state.ColumnStep * k, top,
                       ValueText(values[static_cast<std::size_t>(k - 1)]));
    }
}

void RenderChart(CalcState& state, QImage& image, const RenderInputs& inputs, GlyphSource& glyphs,
                 std::vector<QRect>* drawn) {
    ChartCanvas canvas(image, glyphs, drawn);
    canvas.SetFontColor(kBlack);

    QString nameLine = inputs.meno;
    if (!inputs.rodne.isEmpty()) {
        nameLine += QStringLiteral(" (") + inputs.rodne + QStringLiteral(")");
    }
    canvas.TextOut(kNameLineX, kNameLineY, nameLine);
    canvas.TextOut(kBirthLineX, kBirthLineY,
                   QStringLiteral("nar. %1.%2.%3")
                       .arg(state.BirthDay)
                       .arg(state.BirthMonth)
                       .arg(state.BirthYear));

    canvas.SetFontColor(kMaroon);
    // One date serves the date of processing and the day-of-life count, so the two agree even
    // across midnight.
    canvas.TextOut(kProcessingDateX, kProcessingDateY,
                   inputs.locale.toString(inputs.today, QLocale::ShortFormat));

    const std::string_view monthName = MonthNameOf(state.PeriodMonth);
    if (!monthName.empty()) {
        state.MonthName = std::string(monthName);
    }
    canvas.TextOut(kMonthLineX, kMonthLineY,
                   QString::fromStdString(state.MonthName) + QStringLiteral(" ") +
                       QString::number(state.PeriodYear));

    CountPeriodDays(state);

    state.CurveLeft = kCurveLeft;
    state.ColumnStep = kColumnStep;
    state.CurveMidY = kCurveMidY;
    state.CurveUnit = kCurveUnit;
    // The cycles in the table's order: where curves cross, the later one lies on top.
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        DrawCurve(state, canvas, state.*kCycles[cycle].phase, kCycles[cycle].period,
                  kCycleColors[cycle]);
    }

    state.RowsLeft = kRowsLeft;
    state.RowsTopY = kRowsTopY;
    state.RowUnit = kRowUnit;
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        DrawValueRow(state, canvas, state.*kCycles[cycle].phase, kCycles[cycle].period,
                     kCycleColors[cycle], static_cast<std::int32_t>(cycle) + 1);
    }

    // Blank the columns after the last day, the table's right border with them.
    canvas.SetPenColor(kWhite);
    canvas.SetBrushColor(kWhite);
    const ChartRect mask = EndOfMonthMask(state.DaysInMonth);
    canvas.Rectangle(mask.x1, mask.y1, mask.x2, mask.y2);

    const std::int64_t dayOfLife = DayOfLifeOn(state, inputs.today);
    canvas.SetFontColor(kMaroon);
    const QString count = QString::number(dayOfLife);
    canvas.TextOut(kDayOfLifeEndX - canvas.TextWidth(count), kDayOfLifeY, count);
}

}  // namespace bio
