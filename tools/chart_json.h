#pragma once

#include <QByteArray>
#include <cstdint>

#include "calc_state.h"

namespace bio {

// One line of JSON describing the chart just rendered from `state`: its counts, the table values
// of days 1..DaysInMonth and the curve points of days 0..DaysInMonth, one list per cycle.
QByteArray ChartJsonLine(const CalcState& state, std::int64_t dayOfLife);

}  // namespace bio
