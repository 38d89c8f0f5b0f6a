#pragma once

#include <QString>

#include "core/day_span.h"

namespace bio {

// A date as YYYY-MM-DD, as spans, their messages and the calendar name their days.
QString DateText(const CalendarDate& date);

}  // namespace bio
