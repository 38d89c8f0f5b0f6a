#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "serve/refusal.h"
#include "serve/routes.h"

namespace bio {

// What the request head's parser reported, as the checks below need it.
struct HeadFacts {
    std::string_view target;
    bool chunked = false;
    std::optional<unsigned long long> contentLength;
    unsigned version = 11;  // 10 or 11
};

// A request's head as read, before any check.
struct RequestHead {
    std::string method;
    std::string target;
    std::string ifNoneMatch;  // empty when not sent
    bool chunked = false;
    std::optional<unsigned long long> contentLength;
    unsigned version = 11;
};

// The answer to a head: a refusal of its shape (CheckHead) or what its route answers.
// `endpoint` gets the route's metrics name.
Answer AnswerHead(const RequestHead& head, const Routes& routes, std::string& endpoint);

// The refusal of a head the parser accepted: a body of any length (413, before a byte of it is
// read, as no endpoint takes one), a target that is not a path (400). None when it may go on.
std::optional<Refusal> CheckHead(const HeadFacts& head);

// Why a head was cut off at `limit` bytes: 414 when the request line alone is longer, else 431.
// `received` is what the parser left of it; `lineRead`, whether the parser took the request line
// from it already.
Refusal OversizedHead(std::string_view received, std::size_t limit, bool lineRead);

// The refusal of a head the parser could not read, from its error's text.
Refusal MalformedHead(std::string_view reason);

// The refusal of a head that did not arrive in time.
Refusal LateHead();

}  // namespace bio
