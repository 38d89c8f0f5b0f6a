#include "core/compatibility.h"

#include <algorithm>
#include <array>

#include "core/cycle_values.h"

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
    // The mean of the three shares over the common denominator of the periods, exactly.
    constexpr std::int64_t kCommon =
        std::int64_t{kPhysicalPeriod} * kEmotionalPeriod * kIntellectualPeriod;
    std::int64_t sum = 0;
    for (const std::int32_t period : kCyclePeriods) {
        sum += 100 * (period - 2 * DaysOutOfStep(daysApart, period)) * (kCommon / period);
    }
    return Compatibility{
        CyclePercent(daysApart, kPhysicalPeriod), CyclePercent(daysApart, kEmotionalPeriod),
        CyclePercent(daysApart, kIntellectualPeriod), RoundedQuotient(sum, 3 * kCommon)};
}

}  // namespace bio
