#pragma once

#include <QDate>
#include <QImage>
#include <QLocale>
#include <QRect>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <vector>

#include "chart/chart_canvas.h"
#include "chart/chart_colors.h"
#include "core/calc_state.h"

namespace bio {

// Everything the renderer reads from outside CalcState.
struct RenderInputs {
    QString meno;    // text of I_Meno, as it stands
    QString rodne;   // text of I_Rodne, as it stands
    QDate today;     // the date of processing, read once by the caller for the whole chart
    QLocale locale;  // its short date format writes the date of processing
};

// Draws the chart of state.PeriodMonth onto `image`, which must be a fresh copy of the template,
// with the window font's shapes from `glyphs` (the calling thread's when not given). When `drawn`
// is given, every area painted is added to it.
void RenderChart(CalcState& state, QImage& image, const RenderInputs& inputs, GlyphSource& glyphs,
                 std::vector<QRect>* drawn = nullptr);
inline void RenderChart(CalcState& state, QImage& image, const RenderInputs& inputs) {
    RenderChart(state, image, inputs, ChartCanvas::WindowGlyphs(GlyphCache::OfThisThread()));
}

// One cycle curve over days 0..DaysInMonth with the curve parameters of `state`; leaves the pen
// in `color`.
void DrawCurve(const CalcState& state, ChartCanvas& canvas, std::int32_t phase, std::int32_t period,
               QRgb color);

// The values of days 1..DaysInMonth into table row `row` (1..3) with the row parameters of
// `state`; leaves the font colour at `color`.
void DrawValueRow(const CalcState& state, ChartCanvas& canvas, std::int32_t phase,
                  std::int32_t period, QRgb color, std::int32_t row);

// The table text of a value: "-d" when negative, " d" otherwise.
QString ValueText(std::int32_t value);

// Days lived on `today`, as the chart's header shows them.
std::int64_t DayOfLifeOn(const CalcState& state, QDate today);

}  // namespace bio
