#include "request/ics_calendar.h"

#include <QCryptographicHash>
#include <QDate>
#include <QStringList>
#include <QTimeZone>
#include <vector>

#include "core/critical_days.h"
#include "core/cycle_table.h"
#include "request/date_text.h"
#include "request/usage_error.h"

namespace bio {

namespace {

constexpr qsizetype kMaxLineOctets = 75;

QByteArray IcsDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
}

// The same for the same birth date and day, and nothing from which either can be read back
// without trying every birth date.
QByteArray EventUid(const BirthDate& birth, const CalendarDate& day) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("biorhythm critical day\n"));
    hash.addData(DateText({birth.year, birth.month, birth.day}).toLatin1());
    hash.addData(QByteArrayLiteral("\n"));
    hash.addData(DateText(day).toLatin1());
    return hash.result().toHex().left(32) + QByteArrayLiteral("@biorhythm");
}

// Which cycles are critical on each day of the span: bit c for cycle c of kCycles.
std::vector<unsigned> CriticalCycles(const SpanRun& span) {
    const SpanDays days = SpanDaysOf(span.birth, span.from, span.days);
    std::vector<unsigned> cycles(static_cast<std::size_t>(span.days), 0);
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        for (const std::int32_t day : days.critical.cycles[cycle]) {
            cycles[static_cast<std::size_t>(day - 1)] |= 1u << cycle;
        }
    }
    return cycles;
}

}  // namespace

SpanRun YearFrom(const BirthDate& birth, const CalendarDate& today) {
    CalendarDate yearLater{today.year + 1, today.month, today.day};
    if (!IsCalendarDate(yearLater)) {
        yearLater = {today.year + 1, 3, 1};  // from a 29 February
    }
    SpanRun span;
    span.birth = birth;
    span.from = today;
    span.days = static_cast<std::int32_t>(DaysFromTo(today, yearLater) - 1);
    span.to = today;
    for (std::int32_t day = 1; day < span.days; ++day) {
        span.to = NextDay(span.to);
    }
    return span;
}

void CheckIcsSpan(const SpanRun& span) {
    CalendarDate date = span.from;
    for (std::int32_t day = 0; day < span.days; ++day, date = NextDay(date)) {
        if (date.year < 1 || (date.year == 9999 && date.month == 12 && date.day == 31)) {
            throw UsageError(QStringLiteral("a calendar file holds the days from 0001-01-01 to "
                                            "9999-12-30, and the span reaches %1")
                                 .arg(DateText(date)));
        }
        if (!QDate(date.year, date.month, date.day).isValid()) {
            throw UsageError(QStringLiteral("a calendar file cannot hold %1: the Gregorian "
                                            "calendar has no 29 February in %2")
                                 .arg(DateText(date))
                                 .arg(date.year));
        }
    }
}

QString CriticalDaySummary(const std::array<bool, kCycleCount>& critical) {
    QStringList cycles;
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        if (critical[cycle]) {
            cycles << QString::fromLatin1(kCycles[cycle].name.data(),
                                          static_cast<qsizetype>(kCycles[cycle].name.size()));
        }
    }
    const QString kind = cycles.size() == 3   ? QStringLiteral("Trojity kriticky den")
                         : cycles.size() == 2 ? QStringLiteral("Dvojity kriticky den")
                                              : QStringLiteral("Kriticky den");
    return kind + QStringLiteral(": ") + cycles.join(QStringLiteral(", "));
}

QByteArray IcsText(QStringView text) {
    QByteArray escaped;
    const QByteArray utf8 = text.toUtf8();
    escaped.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
            case '\\':
            case ';':
            case ',':
                escaped += '\\';
                escaped += c;
                break;
            case '\r':
                // CRLF is one line end.
                if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                    ++i;
                }
                escaped += "\\n";
                break;
            case '\n':
                escaped += "\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

QByteArray FoldedLine(const QByteArray& line) {
    QByteArray folded;
    folded.reserve(line.size() + line.size() / 37 * 3 + 2);
    qsizetype start = 0;
    qsizetype room = kMaxLineOctets;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        // Back off to the first byte of a UTF-8 character.
        while (end > start && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
            --end;
        }
        folded += line.mid(start, end - start);
        folded += "\r\n ";
        start = end;
        room = kMaxLineOctets - 1;  // after the space
    }
    folded += line.mid(start);
    folded += "\r\n";
    return folded;
}

QByteArray IcsCalendar(const SpanRun& span, const IcsOrigin& origin) {
    const std::vector<unsigned> cycles = CriticalCycles(span);
    const QByteArray stamp =
        origin.stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    QByteArray file;
    const auto add = [&file](const QByteArray& line) { file += FoldedLine(line); };
    add("BEGIN:VCALENDAR");
    add("VERSION:2.0");
    add("PRODID:-//Biorhythm//" + IcsText(origin.product) + "//SK");
    add("CALSCALE:GREGORIAN");
    add("NAME:" + IcsText(u"Kriticke dni biorytmu"));
    add("X-WR-CALNAME:" + IcsText(u"Kriticke dni biorytmu"));
    CalendarDate date = span.from;
    for (std::size_t day = 0; day < cycles.size(); ++day, date = NextDay(date)) {
        const unsigned critical = cycles[day];
        if (critical == 0) {
            continue;
        }
        const QDate start(date.year, date.month, date.day);
        add("BEGIN:VEVENT");
        add("UID:" + EventUid(span.birth, date));
        add("DTSTAMP:" + stamp);
        add("DTSTART;VALUE=DATE:" + IcsDate(start));
        add("DTEND;VALUE=DATE:" + IcsDate(start.addDays(1)));
        std::array<bool, kCycleCount> which{};
        for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
            which[cycle] = (critical & (1u << cycle)) != 0;
        }
        add("SUMMARY:" + IcsText(CriticalDaySummary(which)));
        // A reminder, not a meeting: the day stays free.
        add("TRANSP:TRANSPARENT");
        add("END:VEVENT");
    }
    add("END:VCALENDAR");
    return file;
}

}  // namespace bio
