#pragma once

#include <QDate>
#include <string_view>
#include <variant>

#include "request/span_request.h"
#include "serve/refusal.h"
#include "serve/routes.h"

namespace bio {

// The query of /v1/critical-days.ics read as biorhythm-render reads --day, --month, --year,
// --from and --to with --ics; without from and to, a year from `today`. The refusal names the
// parameter.
std::variant<SpanRun, Refusal> CheckCalendarQuery(std::string_view query, QDate today);

// The handler of /v1/critical-days.ics: the span's critical days as an iCalendar file.
Handler CalendarHandler();

}  // namespace bio
