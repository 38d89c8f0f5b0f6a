#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <memory>

#include "serve/serve_shared.h"

namespace bio {

// One connection's requests, read and answered in order on its network thread.
class HttpSession;

// The open connections of one network thread, so that a shutdown can reach each.
class SessionRegistry {
  public:
    void Add(HttpSession* session);
    void Remove(HttpSession* session);
    // Closes the idle connections and lets the busy ones end after their answer.
    void StopAll();

  private:
    std::vector<HttpSession*> sessions_;
};

// Starts serving `socket` (accepted on `io`'s thread) until the client or a limit ends it.
void StartSession(boost::asio::ip::tcp::socket socket, ServeShared& shared,
                  SessionRegistry& registry);

}  // namespace bio
