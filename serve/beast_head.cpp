/*
 * Turns a Beast request parser's state into the server's own RequestHead, and maps the parser's
 * read errors to refusals, returning none for the errors that mean the client went away.
 */
#include "serve/beast_head.h"

namespace bio {

namespace http = boost::beast::http;

RequestHead HeadOf(const HeadParser& parser) {
    const auto& request = parser.get();
    RequestHead head;
    head.method = std::string(request.method_string());
    head.target = std::string(request.target());
    head.version = request.version();
    if (const auto match = request.find(http::field::if_none_match); match != request.end()) {
        head.ifNoneMatch = std::string(match->value());
    }
    head.chunked = parser.chunked();
    // content_length() is empty when the head has no Content-Length, and the RequestHead's default
    // then stands.
    if (const auto length = parser.content_length()) {
        head.contentLength = *length;
    }
    return head;
}

std::optional<Refusal> RefusalOfReadError(const boost::system::error_code& error,
                                          const HeadParser& parser, std::string_view received,
                                          std::size_t limit) {
    if (error == http::error::header_limit || error == http::error::buffer_overflow) {
        // The parser takes the request line as soon as it has it whole.
        return OversizedHead(received, limit, !parser.get().target().empty());
    }
    // Any other error in Beast's HTTP category is a malformed head. end_of_stream, partial_message
    // and errors of any other category return no refusal.
    if (error.category() == http::make_error_code(http::error::header_limit).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message) {
        return MalformedHead(error.message());
    }
    return std::nullopt;
}

}  // namespace bio
