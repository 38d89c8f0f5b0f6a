// Arbitrary field texts through composing, parsing and the day counting; checks the results
// stay consistent with each other.
#include <cstdint>
#include <cstdlib>

#include "core/day_counting.h"
#include "core/parse_input.h"
#include "core/text_to_int.h"
#include "tests/fuzz/fuzz_support.h"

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
    }
    // Today anywhere in the 32-bit year range.
    const std::int32_t todayYear = static_cast<std::int32_t>(size * 2654435761u);
    const std::int64_t life =
        bio::CountDayOfLife(birth, 1 + static_cast<std::int32_t>(size % 31),
                            1 + static_cast<std::int32_t>(size % 12), todayYear);
    bio::fuzz::Check((life < 0) == (todayYear < state.BirthYear) || todayYear == state.BirthYear);
    return 0;
}
