/*
 * Turns a parsed request head into a refusal or a routed answer, and builds the refusals for heads
 * that were too long, unreadable or late. AnswerHead runs CheckHead first, then splits the target
 * at its first '?' and hands path and query to Dispatch. A head refused by CheckHead is counted
 * under the endpoint "other".
 */
#include "serve/head_checks.h"

#include <string>

namespace bio {

std::optional<Refusal> CheckHead(const HeadFacts& head) {
    // A chunked body or any Content-Length above zero gets 413 before its body is read; a
    // Content-Length of 0 passes.
    if (head.chunked || (head.contentLength && *head.contentLength > 0)) {
        return Refusal{413, "the request has a body", "no request here takes a body",
                       head.chunked ? "Transfer-Encoding" : "Content-Length"};
    }
    if (head.target.empty() || head.target.front() != '/') {
        // Only the target's first 64 bytes are quoted, so an empty target shows as ''.
        return Refusal{400,
                       "the target '" + std::string(head.target.substr(0, 64)) + "' is not a path",
                       "a request names a path, starting with '/'", ""};
    }
    return std::nullopt;
}

Answer AnswerHead(const RequestHead& head, const Routes& routes, std::string& endpoint) {
    HeadFacts facts{head.target, head.chunked, head.contentLength, head.version};
    if (std::optional<Refusal> refusal = CheckHead(facts)) {
        endpoint = "other";
        return {RefusalResponse(*refusal), {}};
    }
    const std::string_view target = head.target;
    const std::size_t question = target.find('?');
    ServeRequest request;
    request.head = head.method == "HEAD";
    request.path = target.substr(0, question);
    // With no '?', substr(0, npos) keeps the whole target as the path and the query is empty;
    // "/a?b" gives path "/a" and query "b".
    request.query =
        question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
    request.ifNoneMatch = head.ifNoneMatch;
    return Dispatch(routes, head.method, request, endpoint);
}

Refusal OversizedHead(std::string_view received, std::size_t limit, bool lineRead) {
    const std::size_t lineEnd = received.find('\n');
    // With a limit of 8192, 8192 bytes and no newline give 414, and a newline at byte 100 gives
    // 431; once the line was read, it is always 431.
    const bool lineTooLong =
        !lineRead &&
        (lineEnd == std::string_view::npos ? received.size() >= limit : lineEnd >= limit);
    const std::string most = std::to_string(limit);
    if (lineTooLong) {
        return {414, "the request line is longer than " + most + " bytes",
                "the request line and headers are " + most + " bytes at most", ""};
    }
    return {431, "the request's headers are longer than " + most + " bytes",
            "the request line and headers are " + most + " bytes at most", ""};
}

Refusal MalformedHead(std::string_view reason) {
    return {400, "the request cannot be read: " + std::string(reason),
            "a request is HTTP/1.1 (or 1.0) with one Content-Length at most and not both "
            "Content-Length and Transfer-Encoding",
            ""};
}

Refusal LateHead() {
    return {408, "the request's head did not arrive in time",
            "a request's line and headers arrive within the head deadline", ""};
}

}  // namespace bio
