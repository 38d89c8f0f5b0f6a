#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <cstdint>
#include <optional>

#include "core/day_counting.h"
#include "core/day_span.h"
#include "request/command_line.h"

namespace bio {

// The longest span --from/--to takes, in days: four years, a leap day among them.
inline constexpr std::int64_t kMaxSpanDays = 1461;

// The values and critical days of the days from one date to another, with no chart.
struct SpanRun {
    BirthDate birth;
    CalendarDate from;
    CalendarDate to;
    std::int32_t days = 0;  // from `from` to `to`, both counted
    std::optional<BirthDate> partner;
    bool ics = false;                // --ics: the critical days as a calendar file, not a JSON line
    std::optional<QDateTime> stamp;  // when that file is made; none: the clock's
};

// Whether the command line asks for a span.
bool AsksForSpan(const CommandLine& line);

// The span the command line asks for: the birth date, --from, --to and --json or --ics, and
// optionally the partner's birth date (not with --ics); a chart's options are refused. Throws
// UsageError.
SpanRun SpanRunOf(const CommandLine& line);

// from, to, values and critical_days (dates YYYY-MM-DD), and compatibility with a partner.
QJsonObject SpanJson(const SpanRun& span);

}  // namespace bio
