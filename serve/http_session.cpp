#include "serve/http_session.h"

#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "serve/access_log.h"
#include "serve/beast_head.h"

namespace bio {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// What a connection holds only from the first byte of a request until the connection waits
// for the next one with nothing of it read: the head's buffer and parser, the answer being
// written and what the access log says of the request.
struct Exchange {
    explicit Exchange(std::size_t headBytes) : buffer(headBytes * 2) {}

    boost::beast::flat_buffer buffer;  // may hold pipelined bytes past the current request
    std::optional<http::request_parser<http::empty_body>> parser;
    std::optional<http::response<http::string_body>> response;
    std::optional<http::response_serializer<http::string_body>> serializer;  // of `response`
    Clock::time_point arrival;  // of the head's first byte, as the kernel stamped it
    Clock::time_point requestStart;
    std::string method;
    std::string target;
    std::string endpoint;
    unsigned version = 11;
    unsigned status = 0;
    std::size_t bodySize = 0;
    bool keepAlive = true;
    bool head = false;
};

}  // namespace

class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(SessionSocket socket, ServeShared& shared, SessionRegistry& registry)
        : socket_(std::move(socket)), shared_(shared), registry_(registry), opened_(Clock::now()) {
        registry_.Add(this);
        shared_.metrics.openConnections.fetch_add(1);
    }
    ~HttpSession() {
        registry_.Remove(this);
        shared_.metrics.openConnections.fetch_sub(1);
    }

    void Start() { ReadHead(); }

    // Shutdown: a connection waiting for a next request with nothing of it yet is closed; one
    // that is busy answers and closes, unless the next request is already here.
    void Stop() {
        stopping_ = true;
        if (state_ == State::Reading && !HasBytes()) {
            Close();
        }
    }

    // From the registry's sweep: acts on a deadline that has passed.
    void OnClock(Clock::time_point now) {
        if (state_ == State::Closed || now < deadline_) {
            return;
        }
        deadline_ = Clock::time_point::max();
        if (state_ == State::Reading) {
            timedOut_ = true;
            boost::system::error_code ignored;
            socket_.cancel(ignored);
        } else if (state_ == State::Writing || state_ == State::Closing) {
            Close();  // the client does not read
        }
    }

  private:
    friend class SessionRegistry;

    enum class State : unsigned char { Reading, Working, Writing, Closing, Closed };

    bool HasBytes() const { return exchange_ && exchange_->buffer.size() > 0; }

    void ReadHead() {
        state_ = State::Reading;
        if (stopping_ && !HasBytes()) {
            Close();
            return;
        }
        timedOut_ = false;
        if (HasBytes()) {
            // Bytes of a pipelined request are here already: its head's deadline runs at once.
            exchange_->arrival = Clock::now();
            deadline_ = exchange_->arrival + shared_.limits.headDeadline;
            ReadHeadBytes(false);
            return;
        }
        // An idle connection waits for its next byte holding none of a request's state.
        exchange_.reset();
        deadline_ = Clock::now() + shared_.limits.idleTimeout;
        socket_.async_wait(
            tcp::socket::wait_read, [self = shared_from_this()](boost::system::error_code ec) {
                if (self->state_ == State::Closed) {
                    return;
                }
                if (ec || self->timedOut_) {
                    self->Close();  // idle past the timeout, or gone
                    return;
                }
                // The head's deadline runs from the wait's start, as the idle timeout did.
                self->deadline_ +=
                    self->shared_.limits.headDeadline - self->shared_.limits.idleTimeout;
                self->exchange_ = std::make_unique<Exchange>(self->shared_.limits.headBytes);
                self->ReadArrival();
                self->ReadHeadBytes(true);
            });
    }

    // Reads the bytes that woke the connection with the time their first one arrived: a busy
    // thread may come to a readable connection late, and a request's wait for a drawer counts
    // from then. A read that fails or ends the stream leaves that to the head's reader to find.
    void ReadArrival() {
        Exchange& exchange = *exchange_;
        exchange.arrival = Clock::now();
        const auto space = exchange.buffer.prepare(kFirstRead);
        iovec part{space.data(), space.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(socket_.native_handle(), &message, MSG_DONTWAIT);
        if (got <= 0) {
            return;
        }
        exchange.buffer.commit(static_cast<std::size_t>(got));
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
             header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(header), sizeof stamp);
                timespec now{};
                clock_gettime(CLOCK_REALTIME, &now);
                const auto waited = std::chrono::seconds(now.tv_sec - stamp.tv_sec) +
                                    std::chrono::nanoseconds(now.tv_nsec - stamp.tv_nsec);
                // The wall clock may have been set meanwhile: a wait beyond the head's deadline
                // is no measure. Nor is one before the connection was taken (a socket passed by
                // the service manager holds what came while the service started).
                exchange.arrival -= std::clamp<Clock::duration>(waited, Clock::duration::zero(),
                                                                shared_.limits.headDeadline);
                exchange.arrival = std::max(exchange.arrival, opened_);
            }
        }
    }

    // `readable`: bytes are waiting, and are read at once rather than after another turn of the
    // thread's queue; only a head that has not all come waits for the rest.
    void ReadHeadBytes(bool readable) {
        exchange_->parser.emplace();
        exchange_->parser->header_limit(static_cast<std::uint32_t>(shared_.limits.headBytes));
        if (readable) {
            boost::system::error_code ec;
            http::read_header(socket_, exchange_->buffer, *exchange_->parser, ec);
            if (ec != asio::error::would_block) {
                OnHead(ec);
                return;
            }
        }
        http::async_read_header(socket_, exchange_->buffer, *exchange_->parser,
                                [self = shared_from_this()](boost::system::error_code ec,
                                                            std::size_t) { self->OnHead(ec); });
    }

    void OnHead(boost::system::error_code ec) {
        deadline_ = Clock::time_point::max();
        if (state_ == State::Closed) {
            return;
        }
        if (ec) {
            if (timedOut_) {
                if (HasBytes()) {
                    Refuse(LateHead());
                } else {
                    Close();  // an idle keep-alive
                }
            } else {
                const auto data = exchange_->buffer.data();
                const std::optional<Refusal> refusal = RefusalOfReadError(
                    ec, *exchange_->parser, {static_cast<const char*>(data.data()), data.size()},
                    shared_.limits.headBytes);
                if (refusal) {
                    Refuse(*refusal);
                } else {
                    Close();  // the client went away
                }
            }
            return;
        }
        OnRequest();
    }

    void OnRequest() {
        state_ = State::Working;
        Exchange& exchange = *exchange_;
        exchange.requestStart = Clock::now();
        shared_.metrics.inFlight.fetch_add(1);
        const RequestHead head = HeadOf(*exchange.parser);
        exchange.method = head.method;
        exchange.target = head.target;
        exchange.version = head.version;
        exchange.keepAlive = exchange.parser->get().keep_alive();
        exchange.head = head.method == "HEAD";
        Answer answer = AnswerHead(head, *shared_.routes, exchange.endpoint);
        if (head.chunked || (head.contentLength && *head.contentLength > 0)) {
            exchange.keepAlive = false;  // its body is never read
        }
        if (answer.now) {
            Send(std::move(*answer.now));
            return;
        }
        DrawerPool::Job job = [self = shared_from_this(), draw = std::move(answer.draw),
                               work = asio::make_work_guard(socket_.get_executor())](
                                  RenderContext& context, bool late) mutable {
            Response response;
            try {
                response = late ? BusyResponse() : draw(context);
            } catch (...) {
                response =
                    RefusalResponse({503, "the answer could not be made now", "retry later", ""});
                response.headers.emplace_back("Retry-After", "1");
            }
            if (late) {
                self->shared_.metrics.loadRefusals.fetch_add(1);
            } else if (response.status == 200) {
                self->shared_.metrics.chartsDrawn.fetch_add(1);
            }
            // The answer goes out from here: its connection does nothing else meanwhile, and it
            // reaches its client without waiting for a turn of the network thread's queue. What
            // does not fit the socket's buffer is written from the network thread.
            self->Prepare(std::move(response));
            boost::system::error_code ec;
            const bool written = self->WriteWhatFits(ec);
            // The session goes with the rest, so that its last owner is its own thread.
            asio::post(work.get_executor(),
                       [self = std::move(self), written, ec] { self->WriteRest(written, ec); });
            work.reset();
        };
        if (!shared_.drawers.TrySubmit(job, exchange.arrival)) {
            shared_.metrics.loadRefusals.fetch_add(1);
            Send(BusyResponse());
        }
    }

    void Refuse(const Refusal& refusal) {
        // A head that could not be read leaves the connection's bytes unframed: it ends here.
        state_ = State::Working;
        Exchange& exchange = *exchange_;
        exchange.requestStart = Clock::now();
        shared_.metrics.inFlight.fetch_add(1);
        exchange.method.clear();
        exchange.target.clear();
        exchange.endpoint = "other";
        exchange.version = 11;
        exchange.keepAlive = false;
        exchange.head = false;
        Send(RefusalResponse(refusal));
    }

    // On the network thread: an answer made there.
    void Send(Response response) {
        if (state_ == State::Closed) {
            Finish(response.status, 0);
            return;
        }
        Prepare(std::move(response));
        boost::system::error_code ec;
        const bool written = WriteWhatFits(ec);
        WriteRest(written, ec);
    }

    // The answer's message and its serializer. It reads only what no other thread changes while
    // the request is worked on, so a drawer may call it.
    void Prepare(Response response) {
        Exchange& exchange = *exchange_;
        exchange.response.emplace(static_cast<http::status>(response.status), exchange.version);
        auto& out = *exchange.response;
        if (!response.contentType.empty()) {
            out.set(http::field::content_type, response.contentType);
        }
        for (const auto& [name, value] : response.headers) {
            out.set(name, value);
        }
        out.set("X-Content-Type-Options", "nosniff");
        out.set("Referrer-Policy", "no-referrer");
        out.body() = std::move(response.body);
        const bool more = exchange.buffer.size() > 0;
        // Shutting down, a connection closes after its answer unless a next request is here.
        out.keep_alive(exchange.keepAlive && (more || !shared_.stopping.load()));
        out.prepare_payload();
        exchange.status = response.status;
        exchange.bodySize = out.body().size();
        if (exchange.head) {
            out.body().clear();  // Content-Length stays that of the GET
            exchange.bodySize = 0;
        }
        exchange.serializer.emplace(out);
    }

    // Writes what the socket takes now without waiting: true when the answer went whole or the
    // write failed (`ec`), false when the rest must wait for room.
    bool WriteWhatFits(boost::system::error_code& ec) {
        http::write(socket_, *exchange_->serializer, ec);
        if (ec == asio::error::would_block) {
            ec = {};
            return false;
        }
        return true;
    }

    // On the network thread, after WriteWhatFits.
    void WriteRest(bool written, boost::system::error_code failed) {
        if (state_ == State::Closed) {
            exchange_->serializer.reset();
            Finish(exchange_->status, 0);
            return;
        }
        state_ = State::Writing;
        if (written) {
            OnWritten(failed);
            return;
        }
        deadline_ = Clock::now() + shared_.limits.writeDeadline;
        http::async_write(socket_, *exchange_->serializer,
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                              self->OnWritten(ec);
                          });
    }

    void OnWritten(boost::system::error_code ec) {
        deadline_ = Clock::time_point::max();
        Exchange& exchange = *exchange_;
        const bool keep = !ec && exchange.response->keep_alive();
        Finish(exchange.status, ec ? 0 : exchange.bodySize);
        exchange.serializer.reset();
        exchange.response.reset();
        if (ec || state_ == State::Closed) {
            Close();
        } else if (keep) {
            ReadHead();
        } else {
            LingerClose();
        }
    }

    void Finish(unsigned status, std::size_t bytes) {
        const Exchange& exchange = *exchange_;
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            Clock::now() - exchange.requestStart);
        shared_.metrics.inFlight.fetch_sub(1);
        shared_.metrics.CountRequest(exchange.endpoint, status,
                                     static_cast<double>(took.count()) / 1e6);
        WriteAccessLog(AccessLogLine(std::chrono::system_clock::now(), exchange.method,
                                     exchange.target, status, bytes, took));
    }

    // Ends the sending side and reads what the client still sends for a moment, so that unread
    // bytes (a refused body) do not reset the connection before the client reads the answer.
    void LingerClose() {
        state_ = State::Closing;
        exchange_.reset();
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        deadline_ = Clock::now() + std::chrono::milliseconds(1000);
        Discard();
    }

    void Discard() {
        // What is read here is thrown away: one buffer serves every connection of the thread.
        thread_local char discarded[2048];
        socket_.async_read_some(
            asio::buffer(discarded),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                self->discarded_ += static_cast<std::uint32_t>(n);
                if (ec || self->discarded_ > 64 * 1024 || self->state_ == State::Closed) {
                    self->Close();
                } else {
                    self->Discard();
                }
            });
    }

    void Close() {
        if (state_ == State::Closed) {
            return;
        }
        state_ = State::Closed;
        deadline_ = Clock::time_point::max();
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    // Of a request's first read, as Beast's own first read of a head.
    static constexpr std::size_t kFirstRead = 512;

    static Response BusyResponse() {
        Response busy = RefusalResponse({503, "every drawer is busy and the queue is full",
                                         "retry after the time Retry-After gives", ""});
        busy.headers.emplace_back("Retry-After", "1");
        return busy;
    }

    SessionSocket socket_;
    ServeShared& shared_;
    SessionRegistry& registry_;
    std::unique_ptr<Exchange> exchange_;
    Clock::time_point deadline_ = Clock::time_point::max();  // of the current state
    Clock::time_point opened_;
    std::size_t registryIndex_ = 0;
    std::uint32_t discarded_ = 0;
    State state_ = State::Reading;
    bool timedOut_ = false;
    bool stopping_ = false;
};

void SessionRegistry::Add(HttpSession* session) {
    session->registryIndex_ = sessions_.size();
    sessions_.push_back(session);
    if (!sweeping_) {
        sweeping_ = true;
        sweep_.expires_after(kSweepPeriod);
        sweep_.async_wait([this](boost::system::error_code) { Sweep(); });
    }
}

void SessionRegistry::Remove(HttpSession* session) {
    HttpSession* last = sessions_.back();
    sessions_[session->registryIndex_] = last;
    last->registryIndex_ = session->registryIndex_;
    sessions_.pop_back();
}

void SessionRegistry::Sweep() {
    const Clock::time_point now = Clock::now();
    // A session acts on its deadline by cancelling or closing: its handlers run later, so none
    // leaves the list during the walk.
    for (HttpSession* session : sessions_) {
        session->OnClock(now);
    }
    if (sessions_.empty()) {
        sweeping_ = false;  // the next connection starts it again
        return;
    }
    sweep_.expires_after(kSweepPeriod);
    sweep_.async_wait([this](boost::system::error_code) { Sweep(); });
}

void SessionRegistry::StopAll() {
    // Stop may close and so remove a session: go over a copy.
    const std::vector<HttpSession*> sessions = sessions_;
    for (HttpSession* session : sessions) {
        session->Stop();
    }
}

void StartSession(SessionSocket socket, ServeShared& shared, SessionRegistry& registry) {
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    // Reads and writes are tried at once and wait only when the socket has nothing or no room.
    socket.non_blocking(true, ignored);
    // The kernel's time of each byte's arrival comes with the first read of a request.
    const int on = 1;
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    std::make_shared<HttpSession>(std::move(socket), shared, registry)->Start();
}

}  // namespace bio
