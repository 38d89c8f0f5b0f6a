/*
 * Builds the table of every path the service answers. The chart and span routes come from their
 * endpoints' handler makers. The probe routes are small lambdas that answer plain text marked
 * no-store.
 */
#include "serve/service_routes.h"

#include "serve/chart_endpoint.h"
#include "serve/span_endpoint.h"

namespace bio {

namespace {

Response Plain(unsigned status, std::string body, std::string type = "text/plain; charset=utf-8") {
    Response response;
    response.status = status;
    response.contentType = std::move(type);
    response.body = std::move(body);
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

}  // namespace

Routes ServiceRoutes(const Metrics& metrics, const std::atomic<bool>& ready) {
    Routes routes;
    routes.Add({"/v1/chart.png", "chart.png", ChartHandler(ChartAnswer::Png)});
    routes.Add({"/v1/chart.jpg", "chart.jpg", ChartHandler(ChartAnswer::Jpeg)});
    routes.Add({"/v1/chart.pdf", "chart.pdf", ChartHandler(ChartAnswer::Pdf)});
    routes.Add({"/v1/chart.json", "chart.json", ChartHandler(ChartAnswer::Json)});
    routes.Add({"/v1/span.json", "span.json", SpanHandler()});
    routes.Add({"/livez", "livez", [](const ServeRequest&) -> Answer {
                    return {Plain(200, "alive\n"), {}};
                }});
    // ready and metrics are captured by reference, so both must outlive the returned Routes. ready
    // is read afresh on each request, so /readyz turns to 503 as soon as shutdown clears it.
    routes.Add({"/readyz", "readyz", [&ready](const ServeRequest&) -> Answer {
                    return {ready.load() ? Plain(200, "ready\n") : Plain(503, "draining\n"), {}};
                }});
    routes.Add({"/version", "version", [](const ServeRequest&) -> Answer {
                    // BIORHYTHM_VERSION must expand to a string literal, joined to its neighbours
                    // at compile time.
                    return {Plain(200, "biorhythm-serve " BIORHYTHM_VERSION "\n"), {}};
                }});
    routes.Add(
        {"/metrics", "metrics", [&metrics](const ServeRequest&) -> Answer {
             // Content type of the Prometheus text exposition format, version 0.0.4.
             return {Plain(200, metrics.Text(), "text/plain; version=0.0.4; charset=utf-8"), {}};
         }});
    return routes;
}

}  // namespace bio
