#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/compatibility.h"
#include "core/critical_days.h"
#include "core/day_counting.h"

namespace bio {

// The chart of period month `month` (1..12) of `year` for a birth date, from the month's values
// alone, so that no chart need be drawn: its counts, the table values of days 1..days_in_month
// and the curve points of days 0..days_in_month (pixel rows of the chart), one list per cycle,
// and the month's critical days.
QJsonObject ChartJson(const BirthDate& birth, std::int32_t month, std::int32_t year,
                      std::int64_t dayOfLife);

// One list per cycle, in the order of kCycles.
QJsonArray CycleLists(const std::array<std::vector<std::int32_t>, kCycleCount>& lists);

// The critical days of a chart: a list per cycle under its JSON key, then double and triple,
// each day as `label` names it (its day of the month, or its date for a span).
QJsonObject CriticalDaysJson(const CriticalDays& days,
                             const std::function<QJsonValue(std::int32_t)>& label);

// Each cycle's per cent under its JSON key, and overall.
QJsonObject CompatibilityJson(const Compatibility& compatibility);

// The object as one line of compact JSON, newline included.
QByteArray JsonLine(const QJsonObject& object);

}  // namespace bio
