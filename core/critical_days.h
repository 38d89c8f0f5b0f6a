#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/cycle_table.h"

namespace bio {

// Whether the day at position n of a cycle (days from the birth, any sign) is critical: the
// sine of 2 pi t / period is zero at t = n, or changes sign between t = n and t = n + 1. Every
// zero of the curve thus makes exactly one day critical: the day it falls on, or the day before
// it when it falls between two days (the line the chart draws from that day's point to the next
// one's crosses the zero line).
bool IsCriticalPosition(std::int64_t n, std::int32_t period);

// The critical days of `count` consecutive days, numbered from 1, the first at `firstPositions`
// (one a cycle, in the order of kCycles); `doubled` holds the days on which exactly two cycles
// are critical, `triple` those on which all of them are.
struct CriticalDays {
    std::array<std::vector<std::int32_t>, kCycleCount> cycles;
    std::vector<std::int32_t> doubled;
    std::vector<std::int32_t> triple;
};

CriticalDays CriticalDaysOf(const std::array<std::int64_t, kCycleCount>& firstPositions,
                            std::int32_t count);

}  // namespace bio
