/*
 * Reads a --from/--to request from the command line into a SpanRun, and turns a SpanRun into its
 * JSON object. SpanRunOf first refuses every chart option. It then requires both ends and exactly
 * one of --json or --ics, and reads the birth date, the two dates, the day count and the partner
 * in that order. SpanJson gets the span's values and critical days from SpanDaysOf and names each
 * critical day by its date.
 */
#include "request/span_request.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QString>

#include "core/compatibility.h"
#include "core/request_fields.h"
#include "request/chart_json.h"
#include "request/chart_request.h"
#include "request/date_text.h"
#include "request/partner_birth.h"
#include "request/usage_error.h"

namespace bio {

namespace {

QString OptionName(const RequestField& field) {
    return QString::fromLatin1(field.option.data(), static_cast<qsizetype>(field.option.size()));
}

// YYYY-MM-DD of a day of the chart's calendar, where 1900 has a 29 February as every year
// divisible by 4 does. Anchored at the text's very end: "$" would also match before a final line
// feed.
CalendarDate DateOf(const CommandLine& line, const QString& option) {
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression kShape(
        QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
    const QString text = line.Value(option);
    const QRegularExpressionMatch match = kShape.match(text);
    CalendarDate date;
    if (match.hasMatch()) {
        date = {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
    }
    // The shape alone lets through text such as 2023-13-01; IsCalendarDate decides whether the
    // numbers make a day, and the message quotes the text as given.
    if (!IsCalendarDate(date)) {
        throw UsageError(
            QStringLiteral("--%1 wants a date YYYY-MM-DD, not '%2'").arg(option, text));
    }
    return date;
}

// The birth date as a chart reads it: 1 or 2 digits of a day 1 to 31, a month 1 to 12 and 1 to 4
// digits of a year.
BirthDate BirthOf(const CommandLine& line) {
    // Day, month and year in this order, the order BirthDate is built from below.
    const RequestField* fields[] = {&FieldOf(&EntryTexts::Input1), &FieldOf(&EntryTexts::Input2),
                                    &FieldOf(&EntryTexts::Input3)};
    std::int32_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString name = OptionName(*fields[i]);
        // Unlike the partner's, the birth date is required.
        if (!line.Has(name)) {
            throw UsageError(QStringLiteral("missing option --%1").arg(name));
        }
        try {
            CheckDigits(line.Value(name).toUtf8().toStdString(), QStringLiteral("--") + name,
                        fields[i]->digits);
        } catch (const FieldError& e) {
            throw UsageError(QString::fromUtf8(e.what()));
        }
        // toInt runs only on text that passed CheckDigits.
        numbers[i] = line.Value(name).toInt();
    }
    const BirthDate birth{numbers[0], numbers[1], numbers[2]};
    switch (BirthDateFaultOf(birth)) {
        case BirthDateFault::Month:
            throw UsageError(QStringLiteral("the birth month (--month) must be 1 to 12"));
        case BirthDateFault::Day:
            throw UsageError(QStringLiteral("the birth day (--day) must be 1 to 31"));
        case BirthDateFault::None:
            break;
    }
    return birth;
}

}  // namespace

bool AsksForSpan(const CommandLine& line) {
    // Either option alone counts, so that SpanRunOf can refuse the half that was given.
    return line.Has(QStringLiteral("from")) || line.Has(QStringLiteral("to"));
}

SpanRun SpanRunOf(const CommandLine& line) {
    // Fields with no digit count and the two period fields belong to a chart; the three birth-date
    // fields pass.
    for (const RequestField& field : kRequestFields) {
        const QString name = OptionName(field);
        if (field.digits == 0 || field.text == &EntryTexts::Obdobie1 ||
            field.text == &EntryTexts::Obdobie2) {
            if (line.Has(name)) {
                throw UsageError(
                    QStringLiteral("--%1 goes with a chart; --from and --to draw none").arg(name));
            }
        }
    }
    for (const QString& chartOnly :
         {QStringLiteral("output"), QStringLiteral("format"), QStringLiteral("today"),
          QStringLiteral("batch"), QStringLiteral("jobs"), QStringLiteral("shard")}) {
        if (line.Has(chartOnly)) {
            throw UsageError(
                QStringLiteral("--%1 cannot be combined with --from and --to").arg(chartOnly));
        }
    }
    // Each pair checks one direction: --from without --to gives "--from goes with --to".
    for (const auto& [option, other] : {std::pair{QStringLiteral("from"), QStringLiteral("to")},
                                        std::pair{QStringLiteral("to"), QStringLiteral("from")}}) {
        if (!line.Has(other)) {
            throw UsageError(QStringLiteral("--%1 goes with --%2").arg(option, other));
        }
    }
    const bool ics = line.Has(QStringLiteral("ics"));
    // Equal means both or neither: both gives the first message, neither gives the second.
    if (ics == line.Has(QStringLiteral("json"))) {
        throw UsageError(ics ? QStringLiteral("--json and --ics would both write to standard "
                                              "output; give one")
                             : QStringLiteral("--from and --to print one line of JSON or a "
                                              "calendar: give --json or --ics"));
    }
    SpanRun span;
    span.birth = BirthOf(line);
    span.from = DateOf(line, QStringLiteral("from"));
    span.to = DateOf(line, QStringLiteral("to"));
    // `days` counts both ends, as SpanRun::days does, so --to before --from leaves it below 1 and
    // is refused.
    const std::int64_t days = DaysFromTo(span.from, span.to);
    if (days < 1) {
        throw UsageError(QStringLiteral("--to %1 comes before --from %2")
                             .arg(DateText(span.to), DateText(span.from)));
    }
    // kMaxSpanDays is 1461, that is 4 × 365 + 1.
    if (days > kMaxSpanDays) {
        throw UsageError(QStringLiteral("--from %1 --to %2 spans %3 days; a span is at most %4 "
                                        "days (four years)")
                             .arg(DateText(span.from), DateText(span.to))
                             .arg(days)
                             .arg(kMaxSpanDays));
    }
    // After the two bounds, the count fits in std::int32_t.
    span.days = static_cast<std::int32_t>(days);
    // The partner is read last, so its errors come only once the rest of the span has been
    // accepted.
    span.partner = PartnerOfOptions(line);
    if (ics) {
        // A partner is refused with --ics only here, after it has been read and checked.
        if (span.partner) {
            throw UsageError(QStringLiteral(
                "--ics writes one person's critical days; the partner's options go with --json"));
        }
        span.ics = true;
    }
    return span;
}

QJsonObject SpanJson(const SpanRun& span) {
    const SpanDays days = SpanDaysOf(span.birth, span.from, span.days);
    // The date of each day of the span, for the critical days to name.
    std::vector<QString> dates;
    dates.reserve(static_cast<std::size_t>(span.days));
    // Starts at `from` and steps with NextDay, stopping at span.days dates, so dates[0] is `from`.
    for (CalendarDate date = span.from; dates.size() < static_cast<std::size_t>(span.days);
         date = NextDay(date)) {
        dates.push_back(DateText(date));
    }
    QJsonObject object{
        {QStringLiteral("from"), DateText(span.from)},
        {QStringLiteral("to"), DateText(span.to)},
        {QStringLiteral("values"), CycleLists(days.values)},
        {QStringLiteral("critical_days"),
         CriticalDaysJson(days.critical,
                          [&dates](std::int32_t day) {
                              // Critical days are numbered from 1, so day 1 names dates[0], which
                              // is `from`.
                              return QJsonValue(dates[static_cast<std::size_t>(day - 1)]);
                          })},
    };
    // The partner adds only the compatibility, since the values and critical days are the birth
    // date's alone.
    if (span.partner) {
        object.insert(QStringLiteral("compatibility"),
                      CompatibilityJson(CompatibilityOf(span.birth, *span.partner)));
    }
    return object;
}

}  // namespace bio
