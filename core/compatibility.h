#pragma once

#include <cstdint>

#include "core/cycle_table.h"
#include "core/day_counting.h"

namespace bio {

// How far two people's cycles run together, in whole per cent. For a cycle of P days and birth
// dates D days apart, with r = D mod P and d = min(r, P - r) the days the two curves are apart:
// 100 (P - 2d) / P, so 100 when they rise and fall together and 0 when one peaks as the other
// bottoms out. Rounded to the nearest whole per cent (halves up); the overall figure is the mean
// of the cycles' unrounded ones, rounded the same way. Either order of the two dates gives the
// same figures.
struct Compatibility {
    PerCycle cycles{};  // in the order of kCycles
    std::int32_t overall = 0;
};

// The per cent of one cycle for birth dates `daysApart` days apart (either sign).
std::int32_t CyclePercent(std::int64_t daysApart, std::int32_t period);

// The days from one birth date to the other are counted on the chart's calendar.
Compatibility CompatibilityOf(const BirthDate& first, const BirthDate& second);

}  // namespace bio
