/*
 * Runs the HTTP service. Serve takes the service manager's socket or binds its own. It then gives
 * each network thread (one per drawer) its own duplicate descriptor, io_context and acceptor, so
 * every thread accepts and serves its own connections. It waits in sigwait for SIGTERM or SIGINT,
 * then clears shared.ready so /readyz fails, and waits the drain delay or a second signal. Finally
 * it sets shared.stopping, has every thread stop accepting and close its sessions, and joins them.
 */
#include "serve/server.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "serve/access_log.h"
#include "serve/http_session.h"
#include "serve/service_manager.h"

namespace bio {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// What a connection past the cap reads before it is closed.
const std::string& TooManyConnections() {
    // Built once, on first use, and shared by every thread, since function-local statics are
    // initialized only once even across threads. Content-Length is computed from the body, so the
    // two always agree.
    static const std::string kBody =
        "{\"error\":\"too many connections\",\"rule\":\"the service keeps a bounded number "
        "open; retry after the time Retry-After gives\",\"field\":\"\"}\n";
    static const std::string kResponse =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
        "Retry-After: 1\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n"
        "Referrer-Policy: no-referrer\r\nContent-Length: " +
        std::to_string(kBody.size()) + "\r\n\r\n" + kBody;
    return kResponse;
}

// One network thread: its own io_context, acceptor and connections.
class NetworkThread {
  public:
    NetworkThread(ServeShared& shared, int listener, const tcp& protocol, std::size_t cap)
        : shared_(shared), acceptor_(io_), cap_(cap) {
        // Each thread works on its own duplicate of the listening descriptor, so Serve can close
        // the original and each acceptor closes only its copy.
        acceptor_.assign(protocol, ::dup(listener));
    }

    void Start() {
        Accept();
        // Accept is queued before the thread runs the context, so run() has work waiting and does
        // not return at once.
        thread_ = std::thread([this] { io_.run(); });
    }

    // No new connections; idle ones close, busy ones after their answer.
    void Stop() {
        // Posted to the thread's own context because the acceptor, timer and registry are touched
        // only from that thread.
        asio::post(io_, [this] {
            boost::system::error_code ignored;
            acceptor_.close(ignored);
            retry_.cancel();
            registry_.StopAll();
        });
    }

    void Join() { thread_.join(); }

  private:
    void Accept() {
        acceptor_.async_accept(io_.get_executor(), [this](boost::system::error_code ec,
                                                          SessionSocket socket) {
            // Once Stop has closed the acceptor, no new accept is queued, so this chain of accepts
            // ends and the context can run out of work.
            if (ec == asio::error::operation_aborted || !acceptor_.is_open()) {
                return;
            }
            if (!ec) {
                // openConnections is one count across all threads, so cap_ bounds the whole
                // service, not one thread. The refused peer gets the 503 in one non-blocking send
                // whose result is not checked; MSG_NOSIGNAL keeps a closed peer from raising
                // SIGPIPE.
                if (static_cast<std::size_t>(shared_.metrics.openConnections.load()) >= cap_) {
                    shared_.metrics.loadRefusals.fetch_add(1);
                    const std::string& refusal = TooManyConnections();
                    [[maybe_unused]] const ssize_t sent =
                        ::send(socket.native_handle(), refusal.data(), refusal.size(),
                               MSG_NOSIGNAL | MSG_DONTWAIT);
                    // Logged with "-" for what was never read and a duration of zero.
                    WriteAccessLog(AccessLogLine(std::chrono::system_clock::now(), "-", "-", 503, 0,
                                                 std::chrono::microseconds(0)));
                } else {
                    StartSession(std::move(socket), shared_, registry_);
                }
            } else if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space) {
                // Out of descriptors: accept again once connections had a moment to close,
                // rather than spin; the thread serves the open ones meanwhile.
                retry_.expires_after(std::chrono::milliseconds(20));
                // The early return skips the Accept below, so only this timer restarts accepting;
                // a timer cancelled by Stop or a closed acceptor ends the chain.
                retry_.async_wait([this](boost::system::error_code waited) {
                    if (!waited && acceptor_.is_open()) {
                        Accept();
                    }
                });
                return;
            }
            // Any other accept error is passed over and accepting goes on.
            Accept();
        });
    }

    ServeShared& shared_;
    // The hint 1 tells asio that a single thread runs this context.
    asio::io_context io_{1};
    tcp::acceptor acceptor_;
    asio::steady_timer retry_{io_};
    SessionRegistry registry_{io_};
    std::size_t cap_;
    std::thread thread_;
};

// A socket listening on host:port.
int Listen(const ServeOptions& options, tcp& protocol, std::string& problem) {
    asio::io_context io;
    boost::system::error_code ec;
    tcp::resolver resolver(io);
    // numeric_service means the port must be digits, which ReadListenAddress ensures; only the
    // first resolved address is bound.
    const auto found =
        resolver.resolve(options.host, options.port, tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) {
        problem =
            "cannot resolve --listen " + options.host + ":" + options.port + ": " + ec.message();
        return -1;
    }
    const tcp::endpoint endpoint = found.begin()->endpoint();
    tcp::acceptor acceptor(io);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    }
    if (!ec) {
        acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        // Up to 1024 connections may wait in the kernel to be accepted.
        acceptor.listen(1024, ec);
    }
    if (ec) {
        problem = "cannot listen on " + options.host + ":" + options.port + ": " + ec.message();
        return -1;
    }
    protocol = endpoint.protocol();
    // release() hands the descriptor back without closing it, so it outlives this function's
    // acceptor and io_context.
    return acceptor.release();
}

}  // namespace

int Serve(const ServeOptions& options, ServeShared& shared, std::string& problem) {
    tcp protocol = tcp::v4();
    // InheritedListener returns -1 both for no socket and for a wrong one; only problem tells them
    // apart, and a wrong one is fatal.
    int listener = InheritedListener(problem);
    if (!problem.empty()) {
        return 1;
    }
    if (listener >= 0) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        // The inherited socket's family decides whether the acceptors treat it as IPv4 or IPv6.
        protocol = address.ss_family == AF_INET6 ? tcp::v6() : tcp::v4();
    } else {
        listener = Listen(options, protocol, problem);
        if (listener < 0) {
            return 1;
        }
    }
    {
        // The address as bound (a port of 0 becomes the one the system chose), for whoever
        // started the service to connect to.
        asio::io_context io;
        tcp::acceptor probe(io);
        boost::system::error_code ec;
        // A duplicate, so closing probe at the end of this block leaves listener open.
        probe.assign(protocol, ::dup(listener), ec);
        const tcp::endpoint bound = probe.local_endpoint(ec);
        if (!ec) {
            WriteAccessLog("biorhythm-serve: listening on " +
                           (bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                                    : bound.address().to_string()) +
                           ":" + std::to_string(bound.port()) + "\n");
        }
    }
    std::vector<std::unique_ptr<NetworkThread>> threads;
    // One network thread per drawer.
    const std::size_t count = shared.drawers.Drawers();
    for (std::size_t i = 0; i < count; ++i) {
        threads.push_back(
            std::make_unique<NetworkThread>(shared, listener, protocol, options.maxConnections));
    }
    ::close(listener);  // each thread has its own descriptor of it
    for (auto& thread : threads) {
        thread->Start();
    }
    // Set only after every thread has its accept queued.
    shared.ready = true;
    if (std::string notice = NotifyServiceManager("READY=1"); !notice.empty()) {
        WriteAccessLog("biorhythm-serve: " + notice + "\n");
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    int received = 0;
    // sigwait returns nonzero only on error, so the loop ends only when SIGTERM or SIGINT arrives;
    // this relies on both being blocked in every thread, as the header requires.
    while (sigwait(&stopSignals, &received) != 0) {
    }
    // Load balancers learn of the shutdown from /readyz and take the endpoint out on their own
    // time: it keeps serving meanwhile.
    shared.ready = false;
    NotifyServiceManager("STOPPING=1");
    WriteAccessLog("biorhythm-serve: stopping: draining for " +
                   std::to_string(options.drainDelay.count()) + " ms\n");
    sigset_t pending;
    // Splits milliseconds into seconds and nanoseconds: 2500 ms becomes 2 s and 500000000 ns, and
    // 5000 ms becomes 5 s and 0 ns.
    timespec delay{static_cast<time_t>(options.drainDelay.count() / 1000),
                   static_cast<long>(options.drainDelay.count() % 1000) * 1'000'000};
    // A second signal ends the delay early.
    sigemptyset(&pending);
    sigaddset(&pending, SIGTERM);
    sigaddset(&pending, SIGINT);
    // The result is ignored: a timeout, a signal or an error all end the wait alike.
    sigtimedwait(&pending, nullptr, &delay);
    // Set before any thread is told to stop.
    shared.stopping = true;
    for (auto& thread : threads) {
        thread->Stop();
    }
    for (auto& thread : threads) {
        // A thread ends when its io_context runs out of work, which is after its acceptor closed
        // and its sessions ended.
        thread->Join();
    }
    WriteAccessLog("biorhythm-serve: stopped\n");
    return 0;
}

}  // namespace bio
