// Raw bytes as a connection sends them, through the service's head parser, its limits, its
// checks and its routes, request after pipelined request; the charts are not drawn. Whatever the
// bytes, each answer is a status a client can be given, never a 5xx, and a refusal's body is
// its JSON.
#include <boost/asio/buffer.hpp>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "serve/beast_head.h"
#include "serve/http_limits.h"
#include "serve/metrics.h"
#include "serve/service_routes.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bio::Metrics metrics;
    static std::atomic<bool> ready{true};
    static const bio::Routes routes = bio::ServiceRoutes(metrics, ready);
    const bio::HttpLimits limits;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int request = 0; request < 16 && !rest.empty(); ++request) {
        bio::HeadParser parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.headBytes));
        parser.eager(false);
        boost::system::error_code error;
        const std::size_t used = parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
        if (error == boost::beast::http::error::need_more) {
            return 0;  // the head has not ended: the connection would wait for it
        }
        if (error) {
            const std::optional<bio::Refusal> refusal =
                bio::RefusalOfReadError(error, parser, rest.substr(used), limits.headBytes);
            Require(refusal && refusal->status >= 400 && refusal->status < 500);
            return 0;  // the connection ends with that refusal
        }
        Require(parser.is_header_done());
        std::string endpoint;
        const bio::RequestHead head = bio::HeadOf(parser);
        const bio::Answer answer = bio::AnswerHead(head, routes, endpoint);
        Require(answer.now.has_value() != static_cast<bool>(answer.draw));
        if (answer.now) {
            const unsigned status = answer.now->status;
            Require(status == 200 || status == 304 || (status >= 400 && status < 500));
            if (status >= 400) {
                Require(answer.now->body.rfind("{\"error\":\"", 0) == 0);
            }
        }
        if (head.chunked || (head.contentLength && *head.contentLength > 0)) {
            return 0;  // refused with its body unread: the connection ends
        }
        rest.remove_prefix(used);
    }
    return 0;
}
