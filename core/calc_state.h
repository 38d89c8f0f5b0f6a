#pragma once

#include <cstdint>
#include <string>

namespace bio {

// The period month that asks for all twelve months of the period year.
inline constexpr std::int32_t AllMonthsCode = 99;

// The calculation state of the program: the parsed input, the counts of the month on show and
// the drawing parameters. The window owns the one instance of the running program; the
// command-line renderer owns its own.
struct CalcState {
    // Written by ParseInput.
    std::int32_t BirthDay = 0;
    std::int32_t BirthMonth = 0;
    std::int32_t BirthYear = 0;
    std::int32_t PeriodMonth = 0;
    std::int32_t PeriodYear = 0;
    bool InputValid = false;

    // Written by CountPeriodDays. DayNumber is 64-bit: years far beyond 9999 can be read from a
    // name, and the count must stay exact for them.
    std::int32_t DaysInMonth = 0;
    std::int64_t DayNumber = 0;
    std::int32_t PhasePhysical = 0;
    std::int32_t PhaseEmotional = 0;
    std::int32_t PhaseIntellectual = 0;

    // Written by the renderer.
    std::string MonthName;
    std::int32_t CurveLeft = 0;
    std::int32_t ColumnStep = 0;
    std::int32_t CurveMidY = 0;
    std::int32_t CurveUnit = 0;
    std::int32_t RowsLeft = 0;
    std::int32_t RowsTopY = 0;
    std::int32_t RowUnit = 0;
};

}  // namespace bio
