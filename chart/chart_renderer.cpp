#include "chart_renderer.h"

#include "cycle_values.h"
#include "day_counting.h"
#include "month_names.h"
#include "window_font.h"

namespace bio {

QDate SystemClock::Today() const {
    return QDate::currentDate();
}

QString ValueText(std::int32_t value) {
    return value < 0 ? QString::number(value) : QStringLiteral(" ") + QString::number(value);
}

std::int64_t DayOfLifeOn(const CalcState& state, QDate today) {
    return CountDayOfLife(BirthDateOf(state), today.day(), today.month(), today.year());
}

void DrawCurve(const CalcState& state, ChartCanvas& canvas, std::int32_t phase, std::int32_t period,
               QRgb color) {
    canvas.SetPenColor(color);
    const auto y = [&](std::int32_t n) {
        return CurveY(n, period, state.CurveMidY, state.CurveUnit);
    };
    canvas.MoveTo(state.CurveLeft, y(phase - 1));
    for (std::int32_t k = 1; k <= state.DaysInMonth; ++k) {
        canvas.LineTo(state.CurveLeft + state.ColumnStep * k, y(phase + k - 1));
    }
}

void DrawValueRow(const CalcState& state, ChartCanvas& canvas, std::int32_t phase,
                  std::int32_t period, QRgb color, std::int32_t row) {
    canvas.SetFontColor(color);
    const int top = state.RowsTopY + state.RowUnit + 2 * state.RowUnit * row;
    for (std::int32_t k = 1; k <= state.DaysInMonth; ++k) {
        canvas.TextOut(state.RowsLeft + state.ColumnStep * k, top,
                       ValueText(CycleValue(phase + k - 1, period)));
    }
}

void RenderChart(CalcState& state, QImage& image, const RenderInputs& inputs) {
    ChartCanvas canvas(image);
    canvas.SetFont(WindowFont());
    canvas.SetFontColor(kBlack);

    QString nameLine = inputs.meno;
    if (!inputs.rodne.isEmpty()) {
        nameLine += QStringLiteral(" (") + inputs.rodne + QStringLiteral(")");
    }
    canvas.TextOut(32, 0, nameLine);
    canvas.TextOut(32, 16,
                   QStringLiteral("nar. %1.%2.%3")
                       .arg(state.BirthDay)
                       .arg(state.BirthMonth)
                       .arg(state.BirthYear));

    canvas.SetFontColor(kMaroon);
    // One reading of the clock serves the date of processing and the day-of-life count, so the
    // two agree even across midnight.
    const SystemClock systemClock;
    const QDate today = (inputs.clock != nullptr ? inputs.clock : &systemClock)->Today();
    canvas.TextOut(158, 38, inputs.locale.toString(today, QLocale::ShortFormat));

    const std::string_view monthName = MonthNameOf(state.PeriodMonth);
    if (!monthName.empty()) {
        state.MonthName = std::string(monthName);
    }
    canvas.TextOut(104, 62,
                   QString::fromStdString(state.MonthName) + QStringLiteral(" ") +
                       QString::number(state.PeriodYear));

    CountPeriodDays(state);

    state.CurveLeft = 31;
    state.ColumnStep = 18;
    state.CurveMidY = 216;
    state.CurveUnit = 10;
    DrawCurve(state, canvas, state.PhasePhysical, kPhysicalPeriod, kCurveBlue);
    DrawCurve(state, canvas, state.PhaseEmotional, kEmotionalPeriod, kCurveGreen);
    DrawCurve(state, canvas, state.PhaseIntellectual, kIntellectualPeriod, kCurveRed);

    state.RowsLeft = 25;
    state.RowsTopY = 345;
    state.RowUnit = 10;
    DrawValueRow(state, canvas, state.PhasePhysical, kPhysicalPeriod, kCurveBlue, 1);
    DrawValueRow(state, canvas, state.PhaseEmotional, kEmotionalPeriod, kCurveGreen, 2);
    DrawValueRow(state, canvas, state.PhaseIntellectual, kIntellectualPeriod, kCurveRed, 3);

    // Blank the columns after the last day, the table's right border with them.
    canvas.SetPenColor(kWhite);
    canvas.SetBrushColor(kWhite);
    canvas.Rectangle(41 + 18 * state.DaysInMonth, 350, 599, 435);

    const std::int64_t dayOfLife = DayOfLifeOn(state, today);
    canvas.SetFontColor(kMaroon);
    const QString count = QString::number(dayOfLife);
    canvas.TextOut(440 - canvas.TextWidth(count), 38, count);
}

}  // namespace bio
