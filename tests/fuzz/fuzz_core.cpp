// Arbitrary field texts through composing, parsing and the day counting; checks the results
// stay consistent with each other, and so do the critical days, a span's values and the
// compatibility of the birth date with another.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/compatibility.h"
#include "core/critical_days.h"
#include "core/cycle_values.h"
#include "core/day_counting.h"
#include "core/day_span.h"
#include "core/parse_input.h"
#include "core/text_to_int.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool InDays(const std::vector<std::int32_t>& days, std::int32_t day) {
    return std::binary_search(days.begin(), days.end(), day);
}

// The critical days of a counted month, and its span of days, against its table.
void CheckMonthDays(const bio::BirthDate& birth, const bio::CalcState& state) {
    const bio::PerCycle phases = bio::PhasesOf(state);
    const bio::CriticalDays critical =
        bio::CriticalDaysOf({phases[0], phases[1], phases[2]}, state.DaysInMonth);
    for (std::size_t cycle = 0; cycle < 3; ++cycle) {
        const std::vector<std::int32_t>& days = critical.cycles[cycle];
        bio::fuzz::Check(std::is_sorted(days.begin(), days.end()));
        // Two zeros a period: 11.5 to 16.5 days apart, so one to three in a month.
        bio::fuzz::Check(!days.empty() && days.size() <= 3);
        bio::fuzz::Check(days.front() >= 1 && days.back() <= state.DaysInMonth);
    }
    for (std::int32_t day = 1; day <= state.DaysInMonth; ++day) {
        int together = 0;
        for (const std::vector<std::int32_t>& days : critical.cycles) {
            together += InDays(days, day) ? 1 : 0;
        }
        bio::fuzz::Check(InDays(critical.doubled, day) == (together == 2));
        bio::fuzz::Check(InDays(critical.triple, day) == (together == 3));
    }
    const bio::SpanDays span =
        bio::SpanDaysOf(birth, {state.PeriodYear, state.PeriodMonth, 1}, state.DaysInMonth);
    for (std::size_t cycle = 0; cycle < 3; ++cycle) {
        bio::fuzz::Check(span.values[cycle] == bio::ValueRowOf(phases[cycle],
                                                               bio::kCycles[cycle].period,
                                                               state.DaysInMonth));
    }
    bio::fuzz::Check(span.critical.cycles == critical.cycles &&
                     span.critical.triple == critical.triple);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bio::EntryTexts fields = bio::fuzz::SplitFields(data, size);
    std::optional<bio::CalcState> accepted = bio::fuzz::AcceptedRequest(fields);
    if (!accepted) {
        return 0;
    }
    bio::CalcState& state = *accepted;
    // The names never change what is read: the same fields with empty names give the same values.
    bio::EntryTexts nameless = fields;
    nameless.I_Meno.clear();
    nameless.I_Rodne.clear();
    const std::optional<bio::CalcState> plain = bio::fuzz::AcceptedRequest(nameless);
    bio::fuzz::Check(plain && plain->BirthDay == state.BirthDay &&
                     plain->BirthMonth == state.BirthMonth && plain->BirthYear == state.BirthYear &&
                     plain->PeriodMonth == state.PeriodMonth &&
                     plain->PeriodYear == state.PeriodYear);
    bio::fuzz::Check(state.BirthMonth >= 1 && state.BirthMonth <= 12);
    bio::fuzz::Check(state.BirthDay >= 1 && state.BirthDay <= 31);
    bio::fuzz::Check(state.PeriodYear >= state.BirthYear);
    const bool allMonths = state.PeriodMonth == bio::AllMonthsCode;
    bio::fuzz::Check(allMonths || (state.PeriodMonth >= 1 && state.PeriodMonth <= 12));

    const bio::BirthDate birth = bio::BirthDateOf(state);
    for (std::int32_t month = allMonths ? 1 : state.PeriodMonth;
         month <= (allMonths ? 12 : state.PeriodMonth); ++month) {
        state.PeriodMonth = month;
        bio::CountPeriodDays(state);
        bio::fuzz::Check(state.DaysInMonth >= 28 && state.DaysInMonth <= 31);
        bio::fuzz::Check(state.DayNumber == bio::CountDayOfLife(birth, 1, month, state.PeriodYear));
        bio::fuzz::Check(state.PhasePhysical == state.DayNumber % 23);
        bio::fuzz::Check(state.PhaseEmotional == state.DayNumber % 28);
        bio::fuzz::Check(state.PhaseIntellectual == state.DayNumber % 33);
        CheckMonthDays(birth, state);
    }
    // Today anywhere in the 32-bit year range.
    const std::int32_t todayYear = static_cast<std::int32_t>(size * 2654435761u);
    const std::int64_t life =
        bio::CountDayOfLife(birth, 1 + static_cast<std::int32_t>(size % 31),
                            1 + static_cast<std::int32_t>(size % 12), todayYear);
    bio::fuzz::Check((life < 0) == (todayYear < state.BirthYear) || todayYear == state.BirthYear);

    // A second person born on "today", in either order.
    const bio::BirthDate partner{1 + static_cast<std::int32_t>(size % 31),
                                 1 + static_cast<std::int32_t>(size % 12), todayYear};
    const bio::Compatibility ab = bio::CompatibilityOf(birth, partner);
    const bio::Compatibility ba = bio::CompatibilityOf(partner, birth);
    bio::fuzz::Check(ab.cycles == ba.cycles && ab.overall == ba.overall);
    const std::int32_t low = *std::min_element(ab.cycles.begin(), ab.cycles.end());
    const std::int32_t high = *std::max_element(ab.cycles.begin(), ab.cycles.end());
    bio::fuzz::Check(low >= 0 && high <= 100 && ab.overall >= low - 1 && ab.overall <= high + 1);
    return 0;
}
