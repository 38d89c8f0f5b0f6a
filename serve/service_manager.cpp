/*
 * Speaks the service manager's two protocols directly. NotifyServiceManager sends one datagram of
 * state to the socket NOTIFY_SOCKET names. InheritedListener takes the listening socket passed as
 * descriptor 3 when LISTEN_PID names this process. Both report trouble as text rather than
 * throwing.
 */
#include "serve/service_manager.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace bio {

std::string NotifyServiceManager(std::string_view state) {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (path == nullptr || path[0] == '\0') {
        return {};
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(path);
    // Names as long as sun_path or longer are refused, as is anything not starting with '/' or
    // '@'.
    if ((path[0] != '/' && path[0] != '@') || length >= sizeof address.sun_path) {
        return "NOTIFY_SOCKET is neither a socket's path nor an abstract name";
    }
    std::memcpy(address.sun_path, path, length);
    // An abstract name starts with a NUL byte in sun_path; the '@' only marks it in the variable.
    if (path[0] == '@') {
        address.sun_path[0] = '\0';
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::string("cannot make a socket for NOTIFY_SOCKET: ") + std::strerror(errno);
    }
    // The length counts exactly the name's bytes, with no terminating NUL, which for an abstract
    // name is what decides the name.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    const ssize_t sent = ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), size);
    // errno is saved before close can change it.
    const int error = errno;
    ::close(fd);
    if (sent != static_cast<ssize_t>(state.size())) {
        return std::string("cannot notify NOTIFY_SOCKET: ") + std::strerror(error);
    }
    return {};
}

int InheritedListener(std::string& problem) {
    const char* pid = std::getenv("LISTEN_PID");
    const char* fds = std::getenv("LISTEN_FDS");
    int fd = -1;
    if (pid != nullptr && fds != nullptr) {
        char* end = nullptr;
        const long owner = std::strtol(pid, &end, 10);
        // LISTEN_PID must be wholly a number equal to this process's id; otherwise the variables
        // belong to another process and are ignored without setting problem.
        if (*end == '\0' && owner == static_cast<long>(::getpid())) {
            if (std::strcmp(fds, "1") != 0) {
                problem = std::string("LISTEN_FDS is ") + fds +
                          "; the service takes one listening socket";
            } else {
                struct stat status {};
                int type = 0;
                socklen_t size = sizeof type;
                if (::fstat(3, &status) != 0 || !S_ISSOCK(status.st_mode) ||
                    ::getsockopt(3, SOL_SOCKET, SO_TYPE, &type, &size) != 0 ||
                    type != SOCK_STREAM) {
                    problem = "descriptor 3 of LISTEN_FDS is no stream socket";
                } else {
                    ::fcntl(3, F_SETFD, FD_CLOEXEC);
                    fd = 3;
                }
            }
        }
    }
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    return fd;
}

}  // namespace bio
