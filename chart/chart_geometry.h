#pragma once

// Where everything stands on the 640 x 480 chart, in pixels (origin top-left, y downwards). The
// template, the renderer and the tests all take their positions from here.

#include "core/month_values.h"

namespace bio {

inline constexpr int kChartWidth = 640;
inline constexpr int kChartHeight = 480;

// The curves: day 0 stands on the value axis, each day one column further right; the zero line
// is at kCurveMidY and a curve spans +-9 units.
inline constexpr int kCurveLeft = 31;
inline constexpr int kColumnStep = 18;
inline constexpr int kCurveMidY = 216;
inline constexpr int kCurveUnit = 10;
inline constexpr int kCurveAmplitude = 9;
inline constexpr int kMaxDaysInMonth = 31;
// The curves' place, for the values of a month that give their points.
inline constexpr CurveScale kChartCurveScale{kCurveMidY, kCurveUnit};

// The value table: the value of day k starts at kRowsLeft + kColumnStep k, the values of row r
// (1..3) have their top at kRowsTopY + kRowUnit + 2 kRowUnit r.
inline constexpr int kRowsLeft = 25;
inline constexpr int kRowsTopY = 345;
inline constexpr int kRowUnit = 10;

// x of day k on the curves and on the day axis.
constexpr int DayX(int day) {
    return kCurveLeft + kColumnStep * day;
}

// Top-left corner of the value of day k in table row r.
constexpr int ValueCellX(int day) {
    return kRowsLeft + kColumnStep * day;
}
constexpr int ValueRowTop(int row) {
    return kRowsTopY + kRowUnit + 2 * kRowUnit * row;
}

// The table's grid: horizontal lines from kTableTop to kTableBottom every 2 kRowUnit, the header
// row and three value rows; vertical lines half a column right of each day, line j closing the
// column of day j (line 0 opens the table's first column).
inline constexpr int kTableTop = 352;
inline constexpr int kTableBottom = 432;
inline constexpr int kTableRowPitch = 2 * kRowUnit;
inline constexpr int kTableRight = 598;
constexpr int TableColumnLineX(int line) {
    return DayX(line) + kColumnStep / 2;
}
constexpr int TableRowLineY(int line) {
    return kTableTop + kTableRowPitch * line;
}

// A rectangle with its right column and bottom row excluded, as the canvas draws it.
struct ChartRect {
    int x1;
    int y1;
    int x2;
    int y2;
};

// The end-of-month mask: blanks every table column after the last day and the table's right
// border with them, from two rows above the table to two rows below it. Empty for 31 days.
constexpr ChartRect EndOfMonthMask(int daysInMonth) {
    return {TableColumnLineX(daysInMonth) + 1, kTableTop - 2, kTableRight + 1, kTableBottom + 3};
}

// The header: name and birth lines in black, the date of processing, the month line and the
// day-of-life count (right-aligned, last column kDayOfLifeEndX - 1) in maroon.
inline constexpr int kNameLineX = 32;
inline constexpr int kNameLineY = 0;
inline constexpr int kBirthLineX = 32;
inline constexpr int kBirthLineY = 16;
inline constexpr int kProcessingDateX = 158;
inline constexpr int kProcessingDateY = 38;
inline constexpr int kMonthLineX = 104;
inline constexpr int kMonthLineY = 62;
inline constexpr int kDayOfLifeEndX = 440;
inline constexpr int kDayOfLifeY = 38;

// The template's rules under the header lines and its value axis.
inline constexpr int kHeaderRuleRight = 558;
inline constexpr int kHeaderRuleY1 = 32;
inline constexpr int kHeaderRuleY2 = 56;
inline constexpr int kValueAxisTop = 112;
inline constexpr int kValueAxisBottom = 319;

}  // namespace bio
