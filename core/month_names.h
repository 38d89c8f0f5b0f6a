#pragma once

#include <cstdint>
#include <string_view>

namespace bio {

// The Slovak name of a month 1..12 as the chart writes it; empty for any other number.
std::string_view MonthNameOf(std::int32_t month);

}  // namespace bio
