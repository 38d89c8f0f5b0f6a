/*
 * Serves the critical-days calendar by rewriting the query as the arguments biorhythm-render takes
 * and letting the command-line parser check them. CheckCalendarQuery decodes the query and builds
 * the argument list, adding a year-long span when the query gives none. It turns a UsageError into
 * a 400 refusal that names the parameter. CalendarHandler then renders the checked span as an
 * iCalendar file.
 */
#include "serve/calendar_endpoint.h"

#include <QDateTime>
#include <QStringList>
#include <array>

#include "request/command_line.h"
#include "request/ics_calendar.h"
#include "request/usage_error.h"
#include "serve/local_now.h"
#include "serve/query_params.h"

namespace bio {

namespace {

constexpr std::array<std::string_view, 5> kCalendarParams{"day", "month", "year", "from", "to"};

// Zero-padded YYYY-MM-DD: year 987, month 3, day 7 gives "0987-03-07".
QString DateText(const CalendarDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year, 4, 10, QLatin1Char('0'))
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(date.day, 2, 10, QLatin1Char('0'));
}

// The parameter a message of the command line is about: the first of ours it names.
std::string FieldOfMessage(const std::string& message) {
    // Each name is searched for as "--name" and the earliest hit wins, so "--from comes after
    // --to" yields "from". A message that names none of them yields an empty field.
    std::size_t first = std::string::npos;
    std::string field;
    for (const std::string_view name : kCalendarParams) {
        const std::size_t at = message.find("--" + std::string(name));
        if (at < first) {
            first = at;
            field = name;
        }
    }
    return field;
}

}  // namespace

std::variant<SpanRun, Refusal> CheckCalendarQuery(std::string_view query, QDate today) {
    QueryParams params;
    if (std::optional<Refusal> refusal = DecodeQuery(query, kCalendarParams, params)) {
        return *refusal;
    }
    QStringList arguments{QStringLiteral("biorhythm-serve")};
    bool spanGiven = false;
    // Each parameter becomes "--name value" in the order params yields them. Giving either from or
    // to suppresses the default span, so a lone from is left for the parser to judge.
    for (const auto& [name, value] : params) {
        spanGiven = spanGiven || name == "from" || name == "to";
        arguments << QStringLiteral("--") + QString::fromStdString(name)
                  << QString::fromStdString(value);
    }
    if (!spanGiven) {
        const SpanRun year = YearFrom({}, {today.year(), today.month(), today.day()});
        arguments << QStringLiteral("--from") << DateText(year.from) << QStringLiteral("--to")
                  << DateText(year.to);
    }
    // A UsageError thrown by the parse, SpanRunOf or CheckIcsSpan becomes the 400 refusal below.
    arguments << QStringLiteral("--ics");
    try {
        SpanRun span = SpanRunOf(ParseCommandLine(arguments));
        CheckIcsSpan(span);
        return span;
    } catch (const UsageError& e) {
        const std::string message = e.what();
        return Refusal{400, message,
                       "a calendar takes day, month and year of the birth, and optionally from "
                       "and to as YYYY-MM-DD (else a year from today), from before to, at most " +
                           std::to_string(kMaxSpanDays) + " days",
                       FieldOfMessage(message)};
    }
}

Handler CalendarHandler() {
    return [](const ServeRequest& request) -> Answer {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        std::variant<SpanRun, Refusal> checked =
            CheckCalendarQuery(request.query, LocalNow().date());
        if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
            return {RefusalResponse(*refusal), {}};
        }
        // The producer text carries the program version, and the timestamp is now with its
        // milliseconds removed, so it holds whole seconds.
        const QByteArray file = IcsCalendar(std::get<SpanRun>(checked),
                                            {QStringLiteral("biorhythm-serve " BIORHYTHM_VERSION),
                                             now.addMSecs(-now.time().msec())});
        Response response;
        response.contentType = "text/calendar; charset=utf-8";
        response.body.assign(file.constData(), static_cast<std::size_t>(file.size()));
        response.headers = {
            {"Content-Disposition", "attachment; filename=\"kriticke-dni.ics\""},
            // A subscribed calendar asks again; the default span moves with the date.
            {"Cache-Control", "private, max-age=3600"},
        };
        return {std::move(response), {}};
    };
}

}  // namespace bio
