#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "request/render_row.h"

namespace bio {

// Threads that draw, each with its own raster and glyphs, behind a queue of bounded length: a
// request the queue has no room for is refused at once rather than kept waiting. The room is
// bounded twice: by a count, and by the wait a new job would have behind the queued ones at the
// drawers' recent pace, counted from its request's arrival, so that an accepted request is
// drawn within about `maxWait` however fast the machine draws and however long its network
// thread took to read it. A job that has waited past `maxWait` when a drawer takes it, with
// others waiting behind it, is told so rather than drawn, so that its client is refused before
// it waits any longer.
class DrawerPool {
  public:
    using Clock = std::chrono::steady_clock;
    // `late`: refuse rather than draw.
    using Job = std::function<void(RenderContext&, bool late)>;
    using Warm = std::function<void(RenderContext&)>;

    // `drawers` threads; at most `queued` jobs wait beside those being drawn. Each thread runs
    // `warm` on its context first (so that a first request finds its glyphs made), and the
    // constructor returns once all have.
    DrawerPool(std::size_t drawers, std::size_t queued, std::chrono::microseconds maxWait,
               const Warm& warm = {});
    ~DrawerPool();  // draws what is queued, then joins
    DrawerPool(const DrawerPool&) = delete;
    DrawerPool& operator=(const DrawerPool&) = delete;

    // False, with `job` untouched, when the queue is full. `arrival`: when the request's first
    // byte reached the service.
    bool TrySubmit(Job& job, Clock::time_point arrival);

    std::size_t Drawers() const { return threads_.size(); }

  private:
    struct Queued {
        Job job;
        Clock::time_point arrival;
    };

    void Run(const Warm& warm);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    std::size_t capacity_;
    std::chrono::microseconds maxWait_;
    double averageMicroseconds_ = 0;  // a job's recent time on a drawer, smoothed
    bool stopping_ = false;
    std::size_t warming_ = 0;
    std::vector<std::thread> threads_;
};

// The processors a CPU quota of the cgroup file system mounted at `root` allows, rounded up:
// cgroup v2's cpu.max, else v1's cpu/cpu.cfs_quota_us over cpu/cpu.cfs_period_us. None when
// no quota is set or none can be read.
std::optional<std::size_t> CgroupProcessorQuota(const std::string& root);

// The processors this process may use: its affinity mask, lowered by a cgroup's CPU quota when
// one is set; at least 1.
std::size_t UsableProcessors();

}  // namespace bio
