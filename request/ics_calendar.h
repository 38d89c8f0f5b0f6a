#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <array>

#include "core/cycle_table.h"
#include "core/day_counting.h"
#include "core/day_span.h"
#include "request/span_request.h"

namespace bio {

// Who made a calendar file, and when.
struct IcsOrigin {
    QString product;  // the program and its version: "biorhythm-render 1.2.0"
    QDateTime stamp;  // when the file was made
};

// The span a calendar covers when none is asked for: from `today` for a year, up to the day
// before the same date a year later.
SpanRun YearFrom(const BirthDate& birth, const CalendarDate& today);

// Calendar files hold days of the Gregorian calendar from the year 1 to 9999; the chart's
// calendar has a 29 February in every fourth year. Throws UsageError naming the first day of
// the span a calendar file cannot hold.
void CheckIcsSpan(const SpanRun& span);

// The span's critical days as an iCalendar file: one all-day event for each day on which a
// cycle is critical, named after its cycles, with the same UID for the same day of the same
// birth date whenever it is made, so that a subscribed calendar updates its events instead of
// adding them again. The birth date shows only as a hash. CRLF line ends, lines folded at 75
// octets. The span must have passed CheckIcsSpan.
QByteArray IcsCalendar(const SpanRun& span, const IcsOrigin& origin);

// The summary of a critical day on which the cycles marked in `critical` (in the order of
// kCycles, at least one) are critical.
QString CriticalDaySummary(const std::array<bool, kCycleCount>& critical);

// A TEXT value: backslash, semicolon, comma and line ends escaped.
QByteArray IcsText(QStringView text);

// One content line with its CRLF, folded so that no line is longer than 75 octets (a folded
// line goes on after CRLF and a space), never inside a UTF-8 character.
QByteArray FoldedLine(const QByteArray& line);

}  // namespace bio
