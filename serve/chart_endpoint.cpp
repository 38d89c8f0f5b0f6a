/*
 * Answers the /v1/chart.* paths. A query is checked the way a batch row's columns are checked, the
 * checked chart gets a strong ETag, and the chart is drawn later inside a render context.
 * ChartHandler decodes and checks the query straight away and answers 304 when If-None-Match names
 * the chart's ETag. Otherwise it returns a deferred callable that runs DrawChart and attaches the
 * ETag and Cache-Control. ChartEtag hashes a canonical text built from the checked values, so the
 * same chart gets the same validator however its query was spelled.
 */
#include "serve/chart_endpoint.h"

#include <QLocale>
#include <QTimeZone>
#include <array>
#include <cstdint>
#include <cstdio>

#include "core/request_fields.h"
#include "request/chart_request.h"
#include "request/partner_birth.h"
#include "serve/local_now.h"

namespace bio {

namespace {

std::string ColumnOf(const RequestField& field) {
    return std::string(field.column);
}

// The parameter a refusal's rule text is about: the first name in its parentheses, the second of
// "(period_month/period_year)", where the year is what lies before the birth.
std::string FieldInRule(const QString& rule) {
    // Returns the last slash-separated name in the first parenthesised group: "x
    // (period_month/period_year)" gives "period_year" and "(day)" gives "day". A rule that lacks
    // either parenthesis gives an empty field.
    const qsizetype open = rule.indexOf(QLatin1Char('('));
    const qsizetype close = rule.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0) {
        return {};
    }
    const QStringList names = rule.mid(open + 1, close - open - 1).split(QLatin1Char('/'));
    return names.constLast().toStdString();
}

// Every request column and "today" are always known names. Partner columns are added only for
// JSON, so on an image path they are not among the names passed to DecodeQuery.
std::vector<std::string_view> KnownNames(ChartAnswer answer) {
    std::vector<std::string_view> names;
    for (const RequestField& field : kRequestFields) {
        names.push_back(field.column);
    }
    names.push_back("today");
    if (answer == ChartAnswer::Json) {
        for (const PartnerField& field : kPartnerFields) {
            names.push_back(field.column);
        }
    }
    return names;
}

// Json, and any value outside the three image cases, falls through to the JSON path.
const char* PathOf(ChartAnswer answer) {
    switch (answer) {
        case ChartAnswer::Png:
            return "/v1/chart.png";
        case ChartAnswer::Jpeg:
            return "/v1/chart.jpg";
        case ChartAnswer::Pdf:
            return "/v1/chart.pdf";
        case ChartAnswer::Json:
            break;
    }
    return "/v1/chart.json";
}

// 64-bit FNV-1a with its standard prime and, by default, its standard offset basis. Passing in an
// earlier hash continues hashing as though the two texts were joined.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// YYYY-MM-DD, read digit by digit: Qt's parser of a date format costs more than the rest of a
// revalidation. Invalid when the text is not of that shape or names no day.
QDate IsoDateOf(std::string_view text) {
    // The shape is checked first: exactly ten characters with dashes at 4 and 7. An all-digit text
    // naming February 30 passes the digit loop, but QDate then makes it invalid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return {};
    }
    int parts[3] = {0, 0, 0};
    int part = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7) {
            ++part;
        } else if (text[i] >= '0' && text[i] <= '9') {
            parts[part] = parts[part] * 10 + (text[i] - '0');
        } else {
            return {};
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

}  // namespace

std::string StrongEtag(std::string_view canonical) {
    constexpr std::string_view kVersion = "biorhythm " BIORHYTHM_VERSION "\n";
    // Two passes with different offsets give 128 bits, so that no two requests a cache holds
    // share a validator by chance.
    const std::uint64_t first = Fnv1a(canonical, Fnv1a(kVersion));
    const std::uint64_t second = Fnv1a(canonical, Fnv1a(kVersion, 0x6c62272e07bb0142ull));
    static const char kHex[] = "0123456789abcdef";
    // The text starts as 34 quote characters. Indices 1–16 take `first` and 17–32 take `second` as
    // hex, most significant nibble first: i = 0 writes the low nibble at 16. The quotes at 0 and
    // 33 remain.
    std::string text(34, '"');
    for (int i = 0; i < 16; ++i) {
        text[static_cast<std::size_t>(16 - i)] = kHex[(first >> (4 * i)) & 15];
        text[static_cast<std::size_t>(32 - i)] = kHex[(second >> (4 * i)) & 15];
    }
    return text;
}

bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag) {
    std::size_t i = 0;
    // Walks a comma-separated list. Given `W/"a", "b"` and etag `"b"`, it skips the W/, compares
    // "a", moves past its closing quote, skips ", " and then matches "b". A token that is not
    // quoted ends the scan with no match, even when a later tag would have matched.
    while (i < ifNoneMatch.size()) {
        while (i < ifNoneMatch.size() &&
               (ifNoneMatch[i] == ' ' || ifNoneMatch[i] == '\t' || ifNoneMatch[i] == ',')) {
            ++i;
        }
        if (i >= ifNoneMatch.size()) {
            break;
        }
        // A * reached in the list matches any etag.
        if (ifNoneMatch[i] == '*') {
            return true;
        }
        if (ifNoneMatch.substr(i, 2) == "W/") {
            i += 2;
        }
        if (i >= ifNoneMatch.size() || ifNoneMatch[i] != '"') {
            return false;  // not an entity tag: no match, the full answer follows
        }
        const std::size_t close = ifNoneMatch.find('"', i + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        if (ifNoneMatch.substr(i, close - i + 1) == etag) {
            return true;
        }
        i = close + 1;
    }
    return false;
}

std::string ChartCacheControl(bool todayGiven, const QDateTime& now) {
    if (todayGiven) {
        return "public, max-age=31536000, immutable";
    }
    // This is the next midnight in now's own time zone; at 23:00 it is 3600 seconds away. The
    // floor of 1 keeps max-age positive when the difference is zero or less.
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0), now.timeZone());
    const qint64 seconds = std::max<qint64>(1, now.secsTo(midnight));
    return "public, max-age=" + std::to_string(seconds);
}

std::optional<Refusal> DecodeChartQuery(std::string_view query, ChartAnswer answer,
                                        QueryParams& params) {
    return DecodeQuery(query, KnownNames(answer), params);
}

std::string ChartEtag(const CheckedChart& chart) {
    // The values as checked, so that requests written differently for the same chart (`day=07`
    // and `day=7`) share a validator.
    std::string canonical = PathOf(chart.answer);
    // The canonical text is newline-separated: the path, then birth day, month and year, period
    // month and year, name and maiden. The partner follows as day-month-year or an empty line, and
    // today comes last as zero-padded YYYY-MM-DD.
    for (const std::int32_t number :
         {chart.state.BirthDay, chart.state.BirthMonth, chart.state.BirthYear,
          chart.state.PeriodMonth, chart.state.PeriodYear}) {
        canonical += '\n';
        canonical += std::to_string(number);
    }
    for (const QString& text : {chart.name, chart.maiden}) {
        canonical += '\n';
        canonical += text.toStdString();
    }
    canonical += '\n';
    if (chart.partner) {
        canonical += std::to_string(chart.partner->day) + '-' +
                     std::to_string(chart.partner->month) + '-' +
                     std::to_string(chart.partner->year);
    }
    char today[16];
    std::snprintf(today, sizeof today, "\n%04d-%02d-%02d", chart.today.year(), chart.today.month(),
                  chart.today.day());
    canonical += today;
    return StrongEtag(canonical);
}

std::variant<CheckedChart, Refusal> CheckChartQuery(std::string_view query, ChartAnswer answer,
                                                    QDate processingDate) {
    QueryParams params;
    if (std::optional<Refusal> refusal = DecodeChartQuery(query, answer, params)) {
        return *refusal;
    }
    return CheckChartParams(params, answer, processingDate);
}

std::variant<CheckedChart, Refusal> CheckChartParams(const QueryParams& params, ChartAnswer answer,
                                                     QDate processingDate) {
    EntryTexts texts;
    // Each request field is looked up by its column. A required field that is absent is refused at
    // once, in kRequestFields order, so only the first missing parameter is named.
    for (const RequestField& field : kRequestFields) {
        const std::string* value = FindParam(params, field.column);
        if (value == nullptr && field.required) {
            return Refusal{400, "missing parameter " + ColumnOf(field),
                           "a chart takes day, month, year, name, period_month and period_year, "
                           "and maiden optionally",
                           ColumnOf(field)};
        }
        if (value != nullptr) {
            texts.*field.text = *value;
        }
        // A field with a digit count that fails IsDigits goes to CheckDigits for its message, and
        // the FieldError becomes the refusal. For 4 digits the rule reads "<column> is 1 to 4
        // ASCII digits"; for 2 it reads "1 or 2".
        if (field.digits > 0 && !IsDigits(texts.*field.text, field.digits)) {
            try {
                CheckDigits(texts.*field.text, FieldName(field, FieldNaming::Columns),
                            field.digits);
            } catch (const FieldError& e) {
                return Refusal{400, e.what(),
                               ColumnOf(field) + " is " +
                                   (field.digits == 2 ? std::string("1 or 2")
                                                      : "1 to " + std::to_string(field.digits)) +
                                   " ASCII digits",
                               ColumnOf(field)};
            }
        }
    }
    CheckedChart chart;
    chart.answer = answer;
    chart.today = processingDate;
    // A today parameter replaces the processing date and marks the chart as unchanging. The
    // refused text is escaped for a terminal, so control bytes show as \xNN.
    if (const std::string* today = FindParam(params, "today")) {
        const QDate date = IsoDateOf(*today);
        if (!date.isValid()) {
            return Refusal{400,
                           "today wants a date YYYY-MM-DD, not '" +
                               EscapedForTerminal(FieldText(*today)).toStdString() + "'",
                           "today is a calendar date YYYY-MM-DD", "today"};
        }
        chart.today = date;
        chart.todayGiven = true;
    }
    RequestOutcome outcome = ReadChartRequest(texts, FieldNaming::Columns);
    if (!outcome.accepted) {
        // The last entry of the refusal list is the rule and the rest form the message. ["A", "B",
        // "C"] gives message "A B" and rule "C"; a single ["A"] serves as both, and an empty list
        // leaves both empty.
        const QString rule = outcome.refusal.isEmpty() ? QString() : outcome.refusal.constLast();
        QStringList said = outcome.refusal;
        if (said.size() > 1) {
            said.removeLast();
        }
        return Refusal{400, said.join(QLatin1Char(' ')).toStdString(), rule.toStdString(),
                       FieldInRule(rule)};
    }
    // This runs only after the request was accepted, so an image request for all months is refused
    // only once every other field has passed.
    if (answer != ChartAnswer::Json && IsAllMonths(texts.Obdobie1)) {
        return Refusal{400, "period month 99 asks for twelve charts, and an image holds one",
                       "ask for each month with period_month=1 to 12 (or /v1/chart.json, which "
                       "answers the twelve months' lines)",
                       "period_month"};
    }
    PartnerTexts partner;
    bool anyPartner = false;
    // Any partner parameter at all makes the partner checked as a whole. The refusal names the
    // partner column that appears earliest in the error message, or no field if the message names
    // none.
    for (const PartnerField& field : kPartnerFields) {
        if (const std::string* value = FindParam(params, field.column)) {
            partner.*field.text = *value;
            anyPartner = true;
        }
    }
    if (anyPartner) {
        try {
            chart.partner = PartnerBirthOf(partner, FieldNaming::Columns);
        } catch (const FieldError& e) {
            const std::string message = e.what();
            std::string field;
            for (const PartnerField& candidate : kPartnerFields) {
                const std::size_t at = message.find(candidate.column);
                if (at != std::string::npos && (field.empty() || at < message.find(field))) {
                    field = candidate.column;
                }
            }
            return Refusal{400, message,
                           "a partner is partner_day, partner_month and partner_year, all three",
                           field};
        }
    }
    chart.state = *outcome.accepted;
    chart.name = FieldText(texts.I_Meno);
    chart.maiden = FieldText(texts.I_Rodne);
    // The ETag is made last, from the values just stored, today included.
    chart.etag = ChartEtag(chart);
    return chart;
}

Response DrawChart(const CheckedChart& chart, RenderContext& context) {
    static const std::array<ChartFileFormat, 3> kFormats{
        ChartFileFormat::Png, ChartFileFormat::Jpeg, ChartFileFormat::Pdf};
    static const std::array<const char*, 4> kTypes{"image/png", "image/jpeg", "application/pdf",
                                                   "application/json"};
    // The arrays rely on the enum order Png, Jpeg, Pdf, Json. An image answer indexes kFormats and
    // kTypes alike, while JSON draws with the PNG format and the json flag and takes kTypes[3].
    const bool json = chart.answer == ChartAnswer::Json;
    const auto index = static_cast<std::size_t>(chart.answer);
    const RowSettings settings{json ? ChartFileFormat::Png : kFormats[index], json, chart.today,
                               QLocale::system(),
                               QDateTime(chart.today, QTime(0, 0), QTimeZone::utc())};
    // A path makes RenderRow encode; it names no file, as no descriptor is open for it.
    const RowRequest request{chart.state, chart.name,   chart.maiden, json ? QString() : "-",
                             -1,          std::nullopt, nullptr,      chart.partner};
    const RenderedRow drawn = RenderRow(request, settings, context);
    Response response;
    // A drawing failure becomes a 503 asking the client to retry after one second. It carries no
    // ETag, because the handler adds its headers only to a 200.
    if (drawn.failure) {
        response = RefusalResponse({503, drawn.failure->text.toStdString(),
                                    "the chart could not be drawn now; retry", ""});
        response.headers.emplace_back("Retry-After", "1");
        return response;
    }
    response.contentType = kTypes[index];
    for (const RowChart& one : drawn.charts) {
        if (json) {
            response.body.append(one.json.constData(), static_cast<std::size_t>(one.json.size()));
        } else {
            response.body.append(reinterpret_cast<const char*>(one.bytes.data()), one.bytes.size());
        }
    }
    // Several JSON charts, one per line, are sent as newline-delimited JSON; a single chart keeps
    // application/json.
    if (json && drawn.charts.size() > 1) {
        response.contentType = "application/x-ndjson";
    }
    return response;
}

Handler ChartHandler(ChartAnswer answer) {
    return [answer](const ServeRequest& request) -> Answer {
        QueryParams params;
        if (std::optional<Refusal> refusal = DecodeChartQuery(request.query, answer, params)) {
            return {RefusalResponse(*refusal), {}};
        }
        // One reading of the local clock serves as both the processing date and the base of
        // Cache-Control.
        const QDateTime now = LocalNow();
        std::variant<CheckedChart, Refusal> checked = CheckChartParams(params, answer, now.date());
        if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
            return {RefusalResponse(*refusal), {}};
        }
        // The validator is that of the checked request: a match is the same chart, drawn by no one.
        if (!request.ifNoneMatch.empty()) {
            const CheckedChart& chart = std::get<CheckedChart>(checked);
            // A match answers 304 with the same ETag and Cache-Control that a full answer would
            // carry, without drawing anything.
            if (EtagMatches(request.ifNoneMatch, chart.etag)) {
                Response notModified;
                notModified.status = 304;
                notModified.headers = {{"ETag", chart.etag},
                                       {"Cache-Control", ChartCacheControl(chart.todayGiven, now)}};
                return {std::move(notModified), {}};
            }
        }
        // The checked chart moves into a shared_ptr so that copies of the deferred callable share
        // one chart. The response is left empty, and the callable draws it with whatever context
        // it is given.
        auto chart = std::make_shared<CheckedChart>(std::get<CheckedChart>(std::move(checked)));
        std::vector<std::pair<std::string, std::string>> headers{
            {"ETag", chart->etag}, {"Cache-Control", ChartCacheControl(chart->todayGiven, now)}};
        return {std::nullopt, [chart, headers](RenderContext& context) {
                    Response response = DrawChart(*chart, context);
                    if (response.status == 200) {
                        response.headers = headers;
                    }
                    return response;
                }};
    };
}

}  // namespace bio
