#pragma once

#include <array>
#include <string_view>

#include "core/entry_texts.h"

namespace bio {

// One of the seven texts a chart is drawn from, as each place that asks for it names it: the
// window's entry field, the renderer's option and the batch file's column.
struct RequestField {
    std::string EntryTexts::*text;
    std::string_view control;         // the window's entry field
    std::string_view option;          // the command-line option, without its "--"
    std::string_view column;          // the batch file's column
    int digits;                       // the longest number the field takes; 0 for free text
    bool required;                    // the option and the column must be given
    std::string_view accessibleName;  // what a screen reader calls the window's field
};

// In the order of the window's fields and of the header the help text shows.
inline constexpr std::array<RequestField, 7> kRequestFields{{
    {&EntryTexts::Input1, "Input1", "day", "day", 2, true, "Den narodenia"},
    {&EntryTexts::Input2, "Input2", "month", "month", 2, true, "Mesiac narodenia"},
    {&EntryTexts::Input3, "Input3", "year", "year", 4, true, "Rok narodenia"},
    {&EntryTexts::I_Meno, "I_Meno", "name", "name", 0, true, "Meno a priezvisko"},
    {&EntryTexts::I_Rodne, "I_Rodne", "maiden", "maiden", 0, false, "Rodne priezvisko"},
    {&EntryTexts::Obdobie1, "Obdobie1", "period-month", "period_month", 2, true, "Mesiac obdobia"},
    {&EntryTexts::Obdobie2, "Obdobie2", "period-year", "period_year", 4, true, "Rok obdobia"},
}};

// The entry of the field that holds `text`.
constexpr const RequestField& FieldOf(std::string EntryTexts::*text) {
    for (const RequestField& field : kRequestFields) {
        if (field.text == text) {
            return field;
        }
    }
    return kRequestFields[0];  // every member is in the table; a test holds it to that
}

// The entry of the window's field `control` ("Input1" ...).
constexpr const RequestField& FieldNamed(std::string_view control) {
    for (const RequestField& field : kRequestFields) {
        if (field.control == control) {
            return field;
        }
    }
    return kRequestFields[0];  // every field of the window is in the table; a test holds it to that
}

}  // namespace bio
