#include "core/critical_days.h"

namespace bio {

bool IsCriticalPosition(std::int64_t n, std::int32_t period) {
    if (period <= 0) {
        return false;
    }
    // The zeros lie at t = m period / 2 for every integer m; one lies in [n, n + 1) when a
    // multiple of the period lies in [2n, 2n + 2), that is when 2n mod period is 0 or
    // period - 1. Decided on the integers, so a zero is never lost to the sine's rounding.
    std::int64_t rest = (2 * n) % period;
    if (rest < 0) {
        rest += period;
    }
    return rest == 0 || rest == period - 1;
}

CriticalDays CriticalDaysOf(const std::array<std::int64_t, kCycleCount>& firstPositions,
                            std::int32_t count) {
    CriticalDays result;
    for (std::int32_t day = 1; day <= count; ++day) {
        std::size_t together = 0;
        for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
            if (IsCriticalPosition(firstPositions[cycle] + day - 1, kCycles[cycle].period)) {
                result.cycles[cycle].push_back(day);
                ++together;
            }
        }
        if (together == 2) {
            result.doubled.push_back(day);
        } else if (together == kCycleCount) {
            result.triple.push_back(day);
        }
    }
    return result;
}

}  // namespace bio
