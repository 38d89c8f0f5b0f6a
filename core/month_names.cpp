#include "core/month_names.h"

#include <array>

namespace bio {

std::string_view MonthNameOf(std::int32_t month) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "januar", "februar", "marec",     "april",   "maj",      "jun",
        "jul",    "august",  "september", "oktober", "november", "december"};
    if (month < 1 || month > 12) {
        return {};
    }
    return kNames[static_cast<std::size_t>(month - 1)];
}

}  // namespace bio
