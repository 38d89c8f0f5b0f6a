#include "core/compatibility.h"

#include <algorithm>
#include <array>

namespace bio {

namespace {

// Days apart in a cycle: 0 to period / 2.
std::int64_t DaysOutOfStep(std::int64_t daysApart, std::int32_t period) {
    std::int64_t rest = daysApart % period;
    if (rest < 0) {
        rest += period;
    }
    return std::min<std::int64_t>(rest, period - rest);
}

// The nearest integer to numerator / denominator, halves up; both are not negative.
std::int32_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    return static_cast<std::int32_t>((2 * numerator + denominator) / (2 * denominator));
}

}  // namespace

std::int32_t CyclePercent(std::int64_t daysApart, std::int32_t period) {
    if (period <= 0) {
        return 0;
    }
    return RoundedQuotient(100 * (period - 2 * DaysOutOfStep(daysApart, period)), period);
}

Compatibility CompatibilityOf(const BirthDate& first, const BirthDate& second) {
    const std::int64_t daysApart = CountDayOfLife(first, second.day, second.month, second.year);
    // The mean of the shares over the common denominator of the periods, exactly.
    constexpr std::int64_t kCommon = [] {
        std::int64_t product = 1;
        for (const CycleEntry& cycle : kCycles) {
            product *= cycle.period;
        }
        return product;
    }();
    Compatibility result;
    std::int64_t sum = 0;
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        const std::int32_t period = kCycles[cycle].period;
        sum += 100 * (period - 2 * DaysOutOfStep(daysApart, period)) * (kCommon / period);
        result.cycles[cycle] = CyclePercent(daysApart, period);
    }
    result.overall = RoundedQuotient(sum, std::int64_t{kCycleCount} * kCommon);
    return result;
}

}  // namespace bio
