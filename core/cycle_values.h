#pragma once

#include <cstdint>
#include <vector>

namespace bio {

// The values of one cycle; the cycles themselves are in core/cycle_table.h.

// The table value of cycle position n: floor(9 sin(2 pi n / period)). Where the sine is exactly
// zero the value is that just beyond the crossing, on the side away from position 0 (0 where the
// wave rises through zero, -1 where it falls); this is decided on the integers, not on the
// rounding noise of the computed sine.
std::int32_t CycleValue(std::int32_t n, std::int32_t period);

// The curve's y for cycle position n: the integer nearest to midY - 9 unit sin(2 pi n / period).
std::int32_t CurveY(std::int32_t n, std::int32_t period, std::int32_t midY, std::int32_t unit);

// The table values of days 1..daysInMonth for a cycle starting at `phase`.
std::vector<std::int32_t> ValueRowOf(std::int32_t phase, std::int32_t period,
                                     std::int32_t daysInMonth);

// The curve's y for days 0..daysInMonth (day 0 is the last day of the previous month).
std::vector<std::int32_t> CurvePointsOf(std::int32_t phase, std::int32_t period,
                                        std::int32_t daysInMonth, std::int32_t midY,
                                        std::int32_t unit);

}  // namespace bio
