#include "core/month_values.h"

#include "core/cycle_values.h"

namespace bio {

MonthValues MonthValuesOf(const PeriodDays& days, CurveScale scale) {
    MonthValues month;
    month.days = days;
    std::array<std::int64_t, kCycleCount> firstPositions{};
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        const std::int32_t phase = days.phases[cycle];
        const std::int32_t period = kCycles[cycle].period;
        month.values[cycle] = ValueRowOf(phase, period, days.daysInMonth);
        month.points[cycle] =
            CurvePointsOf(phase, period, days.daysInMonth, scale.midY, scale.unit);
        firstPositions[cycle] = phase;
    }
    month.critical = CriticalDaysOf(firstPositions, days.daysInMonth);
    return month;
}

MonthValues MonthValuesOf(const BirthDate& birth, std::int32_t month, std::int32_t year,
                          CurveScale scale) {
    return MonthValuesOf(ComputePeriodDays(birth, month, year), scale);
}

}  // namespace bio
