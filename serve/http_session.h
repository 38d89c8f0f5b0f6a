#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <vector>

#include "serve/serve_shared.h"

namespace bio {

// A connection's socket, bound to its network thread's io_context alone: no room for a
// polymorphic executor in every connection.
using SessionSocket =
    boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

// One connection's requests, read and answered in order on its network thread.
class HttpSession;

// The open connections of one network thread: a shutdown reaches each, and one timer of the
// thread enforces every connection's deadline, so that a connection holds a time rather than a
// timer of its own.
class SessionRegistry {
  public:
    explicit SessionRegistry(boost::asio::io_context& io) : sweep_(io) {}

    void Add(HttpSession* session);
    void Remove(HttpSession* session);
    // Closes the idle connections and lets the busy ones end after their answer.
    void StopAll();

    // How often the deadlines are looked at: a limit holds to within this.
    static constexpr std::chrono::milliseconds kSweepPeriod{100};

  private:
    void Sweep();

    boost::asio::steady_timer sweep_;
    bool sweeping_ = false;
    std::vector<HttpSession*> sessions_;
};

// Starts serving `socket` (accepted on `io`'s thread) until the client or a limit ends it.
void StartSession(SessionSocket socket, ServeShared& shared, SessionRegistry& registry);

}  // namespace bio
