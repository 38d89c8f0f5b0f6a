#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/day_counting.h"
#include "request/chart_request.h"
#include "request/command_line.h"

namespace bio {

// The second person's birth date, for the compatibility of the two: as typed, empty when not
// given.
struct PartnerTexts {
    std::string day;
    std::string month;
    std::string year;
};

// How each of its fields is named: the option without its "--", the batch file's column.
struct PartnerField {
    std::string PartnerTexts::*text;
    std::string_view option;
    std::string_view column;
    int digits;
};

inline constexpr std::array<PartnerField, 3> kPartnerFields{{
    {&PartnerTexts::day, "partner-day", "partner_day", 2},
    {&PartnerTexts::month, "partner-month", "partner_month", 2},
    {&PartnerTexts::year, "partner-year", "partner_year", 4},
}};

// "--partner-day" or "partner_day".
QString PartnerFieldName(const PartnerField& field, FieldNaming naming);

// None when all three are empty; else all three must be given, as the birth date is: 1 or 2
// digits of a day 1 to 31 (one beyond its month counts on into the next, as the chart counts),
// a month 1 to 12 and 1 to 4 digits of a year. Throws FieldError naming the field.
std::optional<BirthDate> PartnerBirthOf(const PartnerTexts& texts, FieldNaming naming);

// The partner's birth date from --partner-day, --partner-month and --partner-year; none when
// none is given. Throws UsageError.
std::optional<BirthDate> PartnerOfOptions(const CommandLine& line);
// The texts of those options, as given; empty for one not given.
PartnerTexts PartnerTextsOf(const CommandLine& line);

}  // namespace bio
