/*
 * Answers /v1/span.json by reusing the command-line parser. CheckSpanQuery decodes the query
 * against the eight span parameters and rebuilds them as "--option value" arguments followed by
 * --json. It turns a UsageError into a 400 Refusal naming the field. SpanHandler answers a
 * matching If-None-Match with 304 at once, or else returns draw work that renders the span as one
 * JSON line.
 */
#include "serve/span_endpoint.h"

#include <QStringList>
#include <array>
#include <memory>

#include "request/chart_json.h"
#include "request/command_line.h"
#include "request/usage_error.h"
#include "serve/chart_endpoint.h"
#include "serve/query_params.h"

namespace bio {

namespace {

constexpr std::array<std::string_view, 8> kSpanParams{
    "day", "month", "year", "from", "to", "partner_day", "partner_month", "partner_year"};

// The parameter a message of the command line is about: its first "--option", as a column;
// "--from goes with --to" is about the one missing.
std::string FieldOfMessage(const std::string& message) {
    // For "--from goes with --to", missing + 11 lands on the "--" of "--to", so the field is "to".
    // Otherwise the first "--" is used, and "--partner-day ..." gives "partner_day"; a message
    // without "--" gives an empty field.
    const std::size_t missing = message.find(" goes with --");
    const std::size_t at = missing != std::string::npos ? missing + 11 : message.find("--");
    if (at == std::string::npos) {
        return {};
    }
    std::size_t end = at + 2;
    while (end < message.size() &&
           ((message[end] >= 'a' && message[end] <= 'z') || message[end] == '-')) {
        ++end;
    }
    std::string field = message.substr(at + 2, end - at - 2);
    for (char& c : field) {
        c = c == '-' ? '_' : c;
    }
    return field;
}

}  // namespace

std::variant<SpanRun, Refusal> CheckSpanQuery(std::string_view query) {
    QueryParams params;
    if (std::optional<Refusal> refusal = DecodeQuery(query, kSpanParams, params)) {
        return *refusal;
    }
    QStringList arguments{QStringLiteral("biorhythm-serve")};
    for (const auto& [name, value] : params) {
        QString option = QString::fromStdString(name);
        option.replace(QLatin1Char('_'), QLatin1Char('-'));
        // Names map to options by swapping '_' for '-', so partner_day becomes --partner-day,
        // followed by its value as the next argument.
        arguments << QStringLiteral("--") + option << QString::fromStdString(value);
    }
    arguments << QStringLiteral("--json");
    try {
        return SpanRunOf(ParseCommandLine(arguments));
    } catch (const UsageError& e) {
        const std::string message = e.what();
        return Refusal{400, message,
                       "a span takes day, month and year of the birth, from and to as "
                       "YYYY-MM-DD, from before to, at most " +
                           std::to_string(kMaxSpanDays) +
                           " days, and optionally partner_day, partner_month and partner_year",
                       FieldOfMessage(message)};
    }
}

Handler SpanHandler() {
    return [](const ServeRequest& request) -> Answer {
        std::variant<SpanRun, Refusal> checked = CheckSpanQuery(request.query);
        if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
            return {RefusalResponse(*refusal), {}};
        }
        // The same span always gives the same line, for as long as this version runs.
        const std::string etag = StrongEtag("/v1/span.json\n" + std::string(request.query));
        std::vector<std::pair<std::string, std::string>> headers{
            {"ETag", etag}, {"Cache-Control", "public, max-age=86400"}};
        // The 304 carries the same ETag and Cache-Control as a full answer, but no body and no
        // content type.
        if (!request.ifNoneMatch.empty() && EtagMatches(request.ifNoneMatch, etag)) {
            Response notModified;
            notModified.status = 304;
            notModified.headers = std::move(headers);
            return {std::move(notModified), {}};
        }
        // The span moves into a shared_ptr, so each copy of the draw function shares one SpanRun
        // instead of copying it.
        auto span = std::make_shared<SpanRun>(std::get<SpanRun>(std::move(checked)));
        // The RenderContext goes unused; the JSON is built only when a drawer runs this work, not
        // in the handler.
        return {std::nullopt, [span, headers](RenderContext&) {
                    Response response;
                    response.contentType = "application/json";
                    const QByteArray line = JsonLine(SpanJson(*span));
                    response.body.assign(line.constData(), static_cast<std::size_t>(line.size()));
                    response.headers = headers;
                    return response;
                }};
    };
}

}  // namespace bio
