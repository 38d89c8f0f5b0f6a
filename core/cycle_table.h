#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/calc_state.h"

namespace bio {

// One cycle of the chart: how long it is, where CalcState keeps its phase, what the chart's
// words call it and what the JSON calls it.
struct CycleEntry {
    std::string_view name;  // as the chart in words says it
    std::int32_t period;    // days
    std::int32_t CalcState::*phase;
    std::string_view jsonKey;
};

// The cycles in drawing order, which is also the order of the table's rows and of every list
// the JSON gives per cycle. Everything that goes over the cycles reads this table.
inline constexpr std::array<CycleEntry, 3> kCycles{{
    {"fyzicky", 23, &CalcState::PhasePhysical, "physical"},
    {"emocionalny", 28, &CalcState::PhaseEmotional, "emotional"},
    {"intelektualny", 33, &CalcState::PhaseIntellectual, "intellectual"},
}};
inline constexpr std::size_t kCycleCount = kCycles.size();

// Where each cycle stands in the table, for code that means one of them by name.
inline constexpr std::size_t kPhysical = 0;
inline constexpr std::size_t kEmotional = 1;
inline constexpr std::size_t kIntellectual = 2;

// One number per cycle, in the table's order.
using PerCycle = std::array<std::int32_t, kCycleCount>;

// The phases CountPeriodDays left in `state`, in the table's order.
constexpr PerCycle PhasesOf(const CalcState& state) {
    PerCycle phases{};
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        phases[cycle] = state.*kCycles[cycle].phase;
    }
    return phases;
}

}  // namespace bio
