#pragma once

#include <chrono>
#include <cstddef>

namespace bio {

// What one connection may take of the service. None of them is configurable from a request.
struct HttpLimits {
    // The request line and the headers together; a head past it is refused before it ends.
    std::size_t headBytes = 8 * 1024;
    // From the first wait for a request's head to its last header line: a client that trickles
    // its head a byte at a time is cut off here.
    std::chrono::milliseconds headDeadline{10'000};
    // How long a kept-alive connection may wait with no byte of a next request.
    std::chrono::milliseconds idleTimeout{5'000};
    // A response a client does not read within this is abandoned with its connection.
    std::chrono::milliseconds writeDeadline{10'000};
    // Open connections at most; one more is answered 503 and closed.
    std::size_t maxConnections = 4096;
};

}  // namespace bio
