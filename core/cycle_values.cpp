#include "core/cycle_values.h"

#include <cmath>
#include <numbers>

namespace bio {

namespace {

double CycleSine(std::int32_t n, std::int32_t period) {
    return std::sin(2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(period));
}

}  // namespace

std::int32_t CycleValue(std::int32_t n, std::int32_t period) {
    if (period != 0) {
        const std::int64_t twice = 2 * static_cast<std::int64_t>(n);
        if (twice % period == 0) {
            // sin(pi m) with m = 2n / period. Beyond the crossing away from 0 the sine has the
            // sign of cos(pi m) for n > 0 and of -cos(pi m) for n < 0.
            const std::int64_t m = twice / period;
            const bool mEven = m % 2 == 0;
            const bool positiveSide = n == 0 || (n > 0) == mEven;
            return positiveSide ? 0 : -1;
        }
    }
    return static_cast<std::int32_t>(std::floor(9.0 * CycleSine(n, period)));
}

std::int32_t CurveY(std::int32_t n, std::int32_t period, std::int32_t midY, std::int32_t unit) {
    const double y = static_cast<double>(midY) - 9.0 * unit * CycleSine(n, period);
    return static_cast<std::int32_t>(std::lround(y));
}

std::vector<std::int32_t> ValueRowOf(std::int32_t phase, std::int32_t period,
                                     std::int32_t daysInMonth) {
    std::vector<std::int32_t> values;
    for (std::int32_t k = 1; k <= daysInMonth; ++k) {
        values.push_back(CycleValue(phase + k - 1, period));
    }
    return values;
}

std::vector<std::int32_t> CurvePointsOf(std::int32_t phase, std::int32_t period,
                                        std::int32_t daysInMonth, std::int32_t midY,
                                        std::int32_t unit) {
    std::vector<std::int32_t> points;
    for (std::int32_t k = 0; k <= daysInMonth; ++k) {
        points.push_back(CurveY(phase + k - 1, period, midY, unit));
    }
    return points;
}

}  // namespace bio
