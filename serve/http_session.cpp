#include "serve/http_session.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <optional>
#include <string>

#include "serve/access_log.h"
#include "serve/beast_head.h"

namespace bio {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
  public:
    HttpSession(tcp::socket socket, ServeShared& shared, SessionRegistry& registry)
        : socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          buffer_(shared.limits.headBytes * 2),
          shared_(shared),
          registry_(registry) {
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
        if (state_ == State::Reading && buffer_.size() == 0) {
            Close();
        }
    }

  private:
    enum class State { Reading, Working, Writing, Closing, Closed };

    void ReadHead() {
        state_ = State::Reading;
        if (stopping_ && buffer_.size() == 0) {
            Close();
            return;
        }
        headStart_ = Clock::now();
        timedOut_ = false;
        // Bytes of a pipelined request are here already: its head's deadline runs at once.
        ArmTimer(buffer_.size() > 0 ? shared_.limits.headDeadline : shared_.limits.idleTimeout);
        if (buffer_.size() > 0) {
            ReadHeadBytes();
            return;
        }
        // An idle connection waits for its next byte holding neither a parser nor a buffer.
        parser_.reset();
        buffer_.shrink_to_fit();
        socket_.async_wait(tcp::socket::wait_read,
                           [self = shared_from_this()](boost::system::error_code ec) {
                               if (self->state_ == State::Closed) {
                                   return;
                               }
                               if (ec) {
                                   self->Close();  // idle past the timeout, or gone
                               } else {
                                   self->ReadHeadBytes();
                               }
                           });
    }

    void ReadHeadBytes() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(shared_.limits.headBytes));
        http::async_read_header(socket_, buffer_, *parser_,
                                [self = shared_from_this()](boost::system::error_code ec,
                                                            std::size_t) { self->OnHead(ec); });
    }

    void ArmTimer(std::chrono::milliseconds after) {
        timer_.expires_after(after);
        timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
            if (!ec) {
                self->OnTimer();
            }
        });
    }

    void OnTimer() {
        if (state_ == State::Reading) {
            const auto waited = Clock::now() - headStart_;
            if (buffer_.size() > 0 && waited < shared_.limits.headDeadline) {
                // Idle no more: the rest of the head's deadline.
                ArmTimer(std::chrono::duration_cast<std::chrono::milliseconds>(
                    shared_.limits.headDeadline - waited));
                return;
            }
            timedOut_ = true;
            boost::system::error_code ignored;
            socket_.cancel(ignored);
        } else if (state_ == State::Writing || state_ == State::Closing) {
            Close();  // the client does not read
        }
    }

    void OnHead(boost::system::error_code ec) {
        timer_.cancel();
        if (state_ == State::Closed) {
            return;
        }
        if (ec) {
            if (timedOut_) {
                if (buffer_.size() > 0) {
                    Refuse(LateHead());
                } else {
                    Close();  // an idle keep-alive
                }
            } else {
                const auto data = buffer_.data();
                const std::optional<Refusal> refusal = RefusalOfReadError(
                    ec, *parser_, {static_cast<const char*>(data.data()), data.size()},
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
        requestStart_ = Clock::now();
        shared_.metrics.inFlight.fetch_add(1);
        const RequestHead head = HeadOf(*parser_);
        method_ = head.method;
        target_ = head.target;
        version_ = head.version;
        keepAlive_ = parser_->get().keep_alive();
        head_ = head.method == "HEAD";
        Answer answer = AnswerHead(head, *shared_.routes, endpoint_);
        if (head.chunked || (head.contentLength && *head.contentLength > 0)) {
            keepAlive_ = false;  // its body is never read
        }
        if (answer.now) {
            Send(std::move(*answer.now));
            return;
        }
        DrawerPool::Job job = [self = shared_from_this(), draw = std::move(answer.draw),
                               work = asio::make_work_guard(socket_.get_executor())](
                                  RenderContext& context) mutable {
            Response response;
            try {
                response = draw(context);
            } catch (...) {
                response =
                    RefusalResponse({503, "the answer could not be made now", "retry later", ""});
                response.headers.emplace_back("Retry-After", "1");
            }
            if (response.status == 200) {
                self->shared_.metrics.chartsDrawn.fetch_add(1);
            }
            // The session goes with the answer, so that its last owner is its own thread.
            asio::post(work.get_executor(),
                       [self = std::move(self), response = std::move(response)]() mutable {
                           self->Send(std::move(response));
                       });
            work.reset();
        };
        if (!shared_.drawers.TrySubmit(job)) {
            shared_.metrics.loadRefusals.fetch_add(1);
            Response busy = RefusalResponse({503, "every drawer is busy and the queue is full",
                                             "retry after the time Retry-After gives", ""});
            busy.headers.emplace_back("Retry-After", "1");
            Send(std::move(busy));
        }
    }

    void Refuse(const Refusal& refusal) {
        // A head that could not be read leaves the connection's bytes unframed: it ends here.
        state_ = State::Working;
        requestStart_ = Clock::now();
        shared_.metrics.inFlight.fetch_add(1);
        method_.clear();
        target_.clear();
        endpoint_ = "other";
        version_ = 11;
        keepAlive_ = false;
        head_ = false;
        Send(RefusalResponse(refusal));
    }

    void Send(Response response) {
        if (state_ == State::Closed) {
            Finish(response.status, 0);
            return;
        }
        state_ = State::Writing;
        response_.emplace(static_cast<http::status>(response.status), version_);
        auto& out = *response_;
        if (!response.contentType.empty()) {
            out.set(http::field::content_type, response.contentType);
        }
        for (const auto& [name, value] : response.headers) {
            out.set(name, value);
        }
        out.set("X-Content-Type-Options", "nosniff");
        out.set("Referrer-Policy", "no-referrer");
        out.body() = std::move(response.body);
        const bool more = buffer_.size() > 0;
        // Shutting down, a connection closes after its answer unless a next request is here.
        out.keep_alive(keepAlive_ && (more || !(stopping_ || shared_.stopping.load())));
        out.prepare_payload();
        status_ = response.status;
        bodySize_ = out.body().size();
        if (head_) {
            out.body().clear();  // Content-Length stays that of the GET
            bodySize_ = 0;
        }
        ArmTimer(shared_.limits.writeDeadline);
        http::async_write(socket_, out,
                          [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
                              self->OnWritten(ec);
                          });
    }

    void OnWritten(boost::system::error_code ec) {
        timer_.cancel();
        const bool keep = !ec && response_->keep_alive();
        Finish(status_, ec ? 0 : bodySize_);
        response_.reset();
        if (ec || state_ == State::Closed) {
            Close();
        } else if (keep) {
            ReadHead();
        } else {
            LingerClose();
        }
    }

    void Finish(unsigned status, std::size_t bytes) {
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - requestStart_);
        shared_.metrics.inFlight.fetch_sub(1);
        shared_.metrics.CountRequest(endpoint_, status, static_cast<double>(took.count()) / 1e6);
        WriteAccessLog(
            AccessLogLine(std::chrono::system_clock::now(), method_, target_, status, bytes, took));
    }

    // Ends the sending side and reads what the client still sends for a moment, so that unread
    // bytes (a refused body) do not reset the connection before the client reads the answer.
    void LingerClose() {
        state_ = State::Closing;
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        ArmTimer(std::chrono::milliseconds(1000));
        Discard();
    }

    void Discard() {
        // What is read here is thrown away: one buffer serves every connection of the thread.
        thread_local char discarded[2048];
        socket_.async_read_some(
            asio::buffer(discarded),
            [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                self->discarded_ += n;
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
        timer_.cancel();
        boost::system::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    boost::beast::flat_buffer buffer_;
    ServeShared& shared_;
    SessionRegistry& registry_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::response<http::string_body>> response_;
    State state_ = State::Reading;
    Clock::time_point headStart_;
    Clock::time_point requestStart_;
    bool timedOut_ = false;
    bool stopping_ = false;
    bool keepAlive_ = true;
    bool head_ = false;
    unsigned version_ = 11;
    unsigned status_ = 0;
    std::size_t bodySize_ = 0;
    std::size_t discarded_ = 0;
    std::string method_;
    std::string target_;
    std::string endpoint_;
};

void SessionRegistry::Add(HttpSession* session) {
    sessions_.push_back(session);
}

void SessionRegistry::Remove(HttpSession* session) {
    sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
}

void SessionRegistry::StopAll() {
    // Stop may close and so remove a session: go over a copy.
    const std::vector<HttpSession*> sessions = sessions_;
    for (HttpSession* session : sessions) {
        session->Stop();
    }
}

void StartSession(tcp::socket socket, ServeShared& shared, SessionRegistry& registry) {
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<HttpSession>(std::move(socket), shared, registry)->Start();
}

}  // namespace bio
