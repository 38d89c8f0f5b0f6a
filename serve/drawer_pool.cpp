#include "serve/drawer_pool.h"

#include <sched.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <string>

#include "chart/assets/chart_template.h"

namespace bio {

DrawerPool::DrawerPool(std::size_t drawers, std::size_t queued, std::chrono::microseconds maxWait,
                       const Warm& warm)
    : capacity_(queued), maxWait_(maxWait), warming_(drawers) {
    threads_.reserve(drawers);
    for (std::size_t i = 0; i < drawers; ++i) {
        threads_.emplace_back([this, &warm] { Run(warm); });
    }
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return warming_ == 0; });
}

DrawerPool::~DrawerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool DrawerPool::TrySubmit(Job& job, Clock::time_point arrival) {
    const double waited = std::chrono::duration<double, std::micro>(Clock::now() - arrival).count();
    {
        const std::lock_guard lock(mutex_);
        const double wait = waited + static_cast<double>(queue_.size() + 1) * averageMicroseconds_ /
                                         static_cast<double>(threads_.size());
        // A few jobs a drawer always find room: the pace of a handful says little.
        if (queue_.size() >= capacity_ || (queue_.size() >= 2 * threads_.size() &&
                                           wait > static_cast<double>(maxWait_.count()))) {
            return false;
        }
        queue_.push_back({std::move(job), arrival});
    }
    wake_.notify_one();
    return true;
}

void DrawerPool::Run(const Warm& warm) {
    RenderContext context;
    // The raster's memory is mapped before the first request, not during it.
    context.raster = BlankChartRaster();
    context.drawn = {context.raster.rect()};
    if (warm) {
        warm(context);
    }
    {
        const std::lock_guard lock(mutex_);
        --warming_;
    }
    wake_.notify_all();
    for (;;) {
        Queued queued;
        bool othersWait = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            queued = std::move(queue_.front());
            queue_.pop_front();
            othersWait = !queue_.empty();
        }
        const auto start = Clock::now();
        // Admitted on an estimate of the wait that proved short: its client has waited as long as
        // it was meant to, and is refused now rather than kept waiting for the drawing too, so
        // that those behind it are drawn sooner. With none behind it, drawing it is the quickest
        // answer it can have.
        if (othersWait && start - queued.arrival > maxWait_) {
            queued.job(context, true);
            continue;
        }
        queued.job(context, false);
        const auto took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        const std::lock_guard lock(mutex_);
        averageMicroseconds_ += (took - averageMicroseconds_) / 16;
    }
}

std::optional<std::size_t> CgroupProcessorQuota(const std::string& root) {
    double quota = 0;
    double period = 0;
    // cgroup v2: "max 100000" is no quota, "200000 100000" two processors' worth.
    if (std::ifstream v2(root + "/cpu.max"); v2) {
        std::string text;
        if (!(v2 >> text >> period) || text == "max") {
            return std::nullopt;
        }
        try {
            quota = std::stod(text);
        } catch (const std::exception&) {
            return std::nullopt;  // an unreadable quota is no quota
        }
    } else {
        // cgroup v1: a quota of -1 is none.
        std::ifstream quotaFile(root + "/cpu/cpu.cfs_quota_us");
        std::ifstream periodFile(root + "/cpu/cpu.cfs_period_us");
        if (!(quotaFile >> quota) || !(periodFile >> period)) {
            return std::nullopt;
        }
    }
    if (quota <= 0 || period <= 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::max(1.0, std::ceil(quota / period)));
}

std::size_t UsableProcessors() {
    std::size_t count = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        count = static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
    if (const std::optional<std::size_t> quota = CgroupProcessorQuota("/sys/fs/cgroup")) {
        count = std::min(count, *quota);
    }
    return count;
}

}  // namespace bio
