/*
 * Turns the service's counters into Prometheus text. CountRequest records each answered request,
 * with the per-endpoint map under the lock and the latency histogram in relaxed atomics. Text
 * reads all of them back. Writers and readers run at the same time, so one reading may show the
 * histogram, the count and the sum a request or two apart.
 */
#include "serve/metrics.h"

#include <cstdio>

namespace bio {

namespace {

// A metric of one value, with its help and type lines.
void AppendSingle(std::string& out, const char* name, const char* help, const char* type,
                  long long value) {
    // Gives three lines: the help line, the type line, then the name and its value.
    char line[256];
    std::snprintf(line, sizeof line, "# HELP %s %s\n# TYPE %s %s\n%s %lld\n", name, help, name,
                  type, name, value);
    out += line;
}

}  // namespace

// The lock covers only the map. The latency figures are updated after it is released, without it.
void Metrics::CountRequest(std::string_view endpoint, unsigned status, double seconds) {
    {
        const std::lock_guard lock(mutex_);
        ++requests_[{std::string(endpoint), status}];
    }
    // A request lands in the first bucket whose bound it does not exceed, so 0.003 s counts in the
    // 0.005 bucket. Anything above 5 s lands in no bucket and shows only in +Inf, which is printed
    // from the total count.
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
        if (seconds <= kLatencyBuckets[i]) {
            buckets_[i].fetch_add(1, std::memory_order_relaxed);
            break;  // the buckets are summed into cumulative ones when shown
        }
    }
    latencyCount_.fetch_add(1, std::memory_order_relaxed);
    // The sum is kept in whole microseconds, truncated: 0.0012349 s adds 1234.
    latencyMicroseconds_.fetch_add(static_cast<std::uint64_t>(seconds * 1e6),
                                   std::memory_order_relaxed);
}

std::string Metrics::Text() const {
    std::string out;
    char line[256];
    out +=
        "# HELP biorhythm_requests_total Requests answered, by endpoint and status.\n"
        "# TYPE biorhythm_requests_total counter\n";
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [key, count] : requests_) {
            std::snprintf(line, sizeof line,
                          "biorhythm_requests_total{endpoint=\"%s\",status=\"%u\"} %llu\n",
                          key.first.c_str(), key.second, static_cast<unsigned long long>(count));
            out += line;
        }
    }
    out +=
        "# HELP biorhythm_request_duration_seconds Time from a request's head to its answer "
        "written.\n"
        "# TYPE biorhythm_request_duration_seconds histogram\n";
    // The buckets are summed as they are printed, so stored counts of 2 and 3 print as 2 and 5. %g
    // prints 1.0 as 1 and 0.0005 as 0.0005.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
        cumulative += buckets_[i].load(std::memory_order_relaxed);
        std::snprintf(line, sizeof line,
                      "biorhythm_request_duration_seconds_bucket{le=\"%g\"} %llu\n",
                      kLatencyBuckets[i], static_cast<unsigned long long>(cumulative));
        out += line;
    }
    const std::uint64_t count = latencyCount_.load(std::memory_order_relaxed);
    std::snprintf(line, sizeof line,
                  "biorhythm_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n"
                  "biorhythm_request_duration_seconds_sum %.6f\n"
                  "biorhythm_request_duration_seconds_count %llu\n",
                  static_cast<unsigned long long>(count),
                  static_cast<double>(latencyMicroseconds_.load(std::memory_order_relaxed)) / 1e6,
                  static_cast<unsigned long long>(count));
    out += line;
    // Each single metric is the atomic's value read at this moment.
    AppendSingle(out, "biorhythm_charts_drawn_total", "Charts drawn and encoded.", "counter",
                 static_cast<long long>(chartsDrawn.load()));
    AppendSingle(out, "biorhythm_requests_in_flight", "Requests read and not yet answered.",
                 "gauge", static_cast<long long>(inFlight.load()));
    AppendSingle(out, "biorhythm_open_connections", "Connections open now.", "gauge",
                 static_cast<long long>(openConnections.load()));
    AppendSingle(out, "biorhythm_load_refusals_total",
                 "Requests and connections refused with 503 for load.", "counter",
                 static_cast<long long>(loadRefusals.load()));
    return out;
}

}  // namespace bio
