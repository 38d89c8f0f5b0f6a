#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>
#include <string>
#include <variant>

#include "core/calc_state.h"
#include "core/day_counting.h"
#include "output/chart_file_format.h"
#include "serve/query_params.h"
#include "serve/routes.h"

namespace bio {

// What /v1/chart.* answers with.
enum class ChartAnswer { Png, Jpeg, Pdf, Json };

// A chart request whose every parameter passed the command line's checks.
struct CheckedChart {
    ChartAnswer answer = ChartAnswer::Png;
    CalcState state;
    QString name;
    QString maiden;
    QDate today;              // the chart's today: the parameter, else the date of processing
    bool todayGiven = false;  // then the chart never changes
    std::optional<BirthDate> partner;
    std::string etag;  // quoted, strong
};

// Decodes a chart's query against the parameters its answer takes.
std::optional<Refusal> DecodeChartQuery(std::string_view query, ChartAnswer answer,
                                        QueryParams& params);

// The validator of a checked chart: the path and the values the chart is drawn from, its today
// included, so that one chart has one validator however its request was written.
std::string ChartEtag(const CheckedChart& chart);

// CheckChartQuery over decoded parameters.
std::variant<CheckedChart, Refusal> CheckChartParams(const QueryParams& params, ChartAnswer answer,
                                                     QDate processingDate);

// Reads and checks a chart's query as a batch row's columns are checked (`today` as --today is),
// on `processingDate` when no `today` is given. Period month 99 is refused for an image.
std::variant<CheckedChart, Refusal> CheckChartQuery(std::string_view query, ChartAnswer answer,
                                                    QDate processingDate);

// A strong validator: the program's version and `canonical`, the request in one text.
std::string StrongEtag(std::string_view canonical);

// Whether an If-None-Match value names `etag` (or is "*"); W/ is ignored, as the header's weak
// comparison has it.
bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag);

// Cache-Control for a chart: a year and immutable with `today` given, else until the next
// midnight after `now`.
std::string ChartCacheControl(bool todayGiven, const QDateTime& now);

// The drawn bytes (or JSON lines) of a checked request, as biorhythm-render writes them with
// --today; `context` is the drawer's own.
Response DrawChart(const CheckedChart& chart, RenderContext& context);

// The handler of one /v1/chart.* path.
Handler ChartHandler(ChartAnswer answer);

}  // namespace bio
