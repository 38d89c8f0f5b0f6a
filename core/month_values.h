#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/critical_days.h"
#include "core/cycle_table.h"
#include "core/day_counting.h"

namespace bio {

// Where a curve stands on the chart: the pixel row of the zero line and the pixels of one unit
// of value. The chart's own are in chart/chart_geometry.h.
struct CurveScale {
    std::int32_t midY = 0;
    std::int32_t unit = 0;
};

// The numbers of one month's chart, everything it shows beside the header's texts: what the
// renderer draws, the JSON gives and the chart in words says come from here, so they agree.
struct MonthValues {
    PeriodDays days;  // the day number, the days of the month, the phases
    // Per cycle, in the order of kCycles: the table values of days 1..daysInMonth, and the curve's
    // pixel rows of days 0..daysInMonth (day 0 is the last day of the month before).
    std::array<std::vector<std::int32_t>, kCycleCount> values;
    std::array<std::vector<std::int32_t>, kCycleCount> points;
    CriticalDays critical;  // numbered by the day of the month
};

// The values of the month whose counts are `days`, its curves at `scale`.
MonthValues MonthValuesOf(const PeriodDays& days, CurveScale scale);

// The same for period month `month` (1..12) of `year` and a birth date; no chart is drawn.
MonthValues MonthValuesOf(const BirthDate& birth, std::int32_t month, std::int32_t year,
                          CurveScale scale);

}  // namespace bio
