#pragma once

#include <atomic>

#include "serve/metrics.h"
#include "serve/routes.h"

namespace bio {

// Every path the service answers: the charts, the span, and the probes that read `metrics` and
// `ready`. Another endpoint is one more Add here.
Routes ServiceRoutes(const Metrics& metrics, const std::atomic<bool>& ready);

}  // namespace bio
