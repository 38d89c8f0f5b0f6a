#pragma once

#include <string>

namespace bio {

// The seven texts a chart is drawn from: the window's entry fields, or the renderer's options or
// a batch row's columns (request_fields.h maps them). Names are UTF-8; numbers are the digits
// as typed.
struct EntryTexts {
    std::string Input1;    // birth day
    std::string Input2;    // birth month
    std::string Input3;    // birth year
    std::string I_Meno;    // first name and surname
    std::string I_Rodne;   // maiden surname, may be empty
    std::string Obdobie1;  // period month: 1..12, or 99 for all months
    std::string Obdobie2;  // period year
};

}  // namespace bio
