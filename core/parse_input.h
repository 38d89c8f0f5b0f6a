#pragma once

#include <string>
#include <string_view>

#include "core/calc_record.h"
#include "core/calc_state.h"
#include "core/entry_texts.h"
#include "core/message_reporter.h"

namespace bio {

inline constexpr std::string_view kRejectionText = "Zadane vstupne udaje su chybne!";
inline constexpr std::string_view kRejectionCaption = "Chyba";

// The rules a request must pass, in the order they are examined.
enum class RefusedRule {
    None,
    BirthMonth,         // the birth month is 1 to 12
    BirthDay,           // the birth day is 1 to 31, in every month
    PeriodBeforeBirth,  // the period year is not less than the birth year
    PeriodMonth,        // the period-month text converts to 1 to 12 or 99
    PeriodMonthDigits,  // the period month read from its digits is 1 to 12 or 99
};

// The first rule the parsed values fail, or None. Throws ConversionError when the period-month
// text cannot be converted and the earlier rules hold.
RefusedRule FirstRefusedRule(const CalcState& state, std::string_view obdobie1Text);

// Empties the record and builds it from the field texts.
void ComposeRecord(CalcRecord& record, const EntryTexts& fields);

// Reads the record back into the state and validates it. On refusal shows the rejection box
// through `reporter` and leaves InputValid false. Throws ConversionError when the period-month
// text cannot be converted and the earlier rules hold.
void ParseInput(CalcRecord& record, std::string_view obdobie1Text, CalcState& state,
                MessageReporter& reporter);

// ComposeRecord then ParseInput, as a calculation request does; returns InputValid.
bool ReadRequest(const EntryTexts& fields, CalcState& state, MessageReporter& reporter);

}  // namespace bio
