#pragma once

#include <atomic>

#include "serve/drawer_pool.h"
#include "serve/http_limits.h"
#include "serve/metrics.h"
#include "serve/routes.h"

namespace bio {

// What every connection of the service reads: shared by the network threads, unchanged once the
// service runs, but for the two flags of its shutdown.
struct ServeShared {
    const Routes* routes = nullptr;
    Metrics& metrics;
    DrawerPool& drawers;
    HttpLimits limits;
    std::atomic<bool> ready{false};     // /readyz: false while starting and from SIGTERM on
    std::atomic<bool> stopping{false};  // no more requests on kept-alive connections
};

}  // namespace bio
