#pragma once

#include <string>
#include <string_view>

namespace bio {

// Sends `state` ("READY=1", "STOPPING=1") to the service manager's NOTIFY_SOCKET, a datagram
// socket's path or, starting with "@", an abstract name. Without the variable nothing is sent.
// Returns an empty text, or why it failed.
std::string NotifyServiceManager(std::string_view state);

// The listening socket the service manager passed (LISTEN_PID naming this process and
// LISTEN_FDS=1: descriptor 3), or -1 for none. The variables are cleared, so that nothing started
// later takes them for its own. Sets `problem` when they are there but wrong.
int InheritedListener(std::string& problem);

}  // namespace bio
