#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdint>
#include <functional>

#include "core/calc_state.h"
#include "core/compatibility.h"
#include "core/critical_days.h"

namespace bio {

// The chart just rendered from `state`: its counts, the table values of days 1..DaysInMonth and
// the curve points of days 0..DaysInMonth (pixel rows of the chart), one list per cycle, and the
// month's critical days.
QJsonObject ChartJson(const CalcState& state, std::int64_t dayOfLife);

// The critical days of a chart: the lists physical, emotional, intellectual, double and triple,
// each day as `label` names it (its day of the month, or its date for a span).
QJsonObject CriticalDaysJson(const CriticalDays& days,
                             const std::function<QJsonValue(std::int32_t)>& label);

// physical, emotional, intellectual and overall, in per cent.
QJsonObject CompatibilityJson(const Compatibility& compatibility);

// The object as one line of compact JSON, newline included.
QByteArray JsonLine(const QJsonObject& object);

}  // namespace bio
