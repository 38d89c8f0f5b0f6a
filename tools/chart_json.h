#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <cstdint>

#include "core/calc_state.h"

namespace bio {

// The chart just rendered from `state`: its counts, the table values of days 1..DaysInMonth and
// the curve points of days 0..DaysInMonth (pixel rows of the chart), one list per cycle.
QJsonObject ChartJson(const CalcState& state, std::int64_t dayOfLife);

// The object as one line of compact JSON, newline included.
QByteArray JsonLine(const QJsonObject& object);

}  // namespace bio
