#pragma once

#include <string>

#include "serve/serve_options.h"
#include "serve/serve_shared.h"

namespace bio {

// Serves on the service manager's socket, or on options' address, with one network thread per
// drawer, until SIGTERM or SIGINT; then drains (see biorhythm-serve(1)) and returns 0. The
// signals must be blocked in every thread already. `ready` is called once the sockets listen.
// Returns 1 with `problem` set when it cannot listen.
int Serve(const ServeOptions& options, ServeShared& shared, std::string& problem);

}  // namespace bio
