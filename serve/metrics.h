#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace bio {

// The service's counters, as /metrics shows them in Prometheus' text format. Shared by every
// thread: counters are atomic, the requests by endpoint and status are under a lock.
class Metrics {
  public:
    static constexpr std::array<double, 12> kLatencyBuckets{
        0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 5.0};

    void CountRequest(std::string_view endpoint, unsigned status, double seconds);

    std::atomic<std::uint64_t> chartsDrawn{0};
    std::atomic<std::int64_t> inFlight{0};
    std::atomic<std::int64_t> openConnections{0};
    std::atomic<std::uint64_t> loadRefusals{0};  // 503s for a full queue or too many connections

    // The exposition, text/plain; version=0.0.4.
    std::string Text() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, unsigned>, std::uint64_t> requests_;
    std::array<std::atomic<std::uint64_t>, kLatencyBuckets.size()> buckets_{};
    std::atomic<std::uint64_t> latencyCount_{0};
    std::atomic<std::uint64_t> latencyMicroseconds_{0};
};

}  // namespace bio
