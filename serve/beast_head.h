#pragma once

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <optional>
#include <string_view>

#include "serve/head_checks.h"

namespace bio {

using HeadParser = boost::beast::http::request_parser<boost::beast::http::empty_body>;

// The head the parser read.
RequestHead HeadOf(const HeadParser& parser);

// The refusal for an error of `parser` reading a head, `received` being the bytes it left; none
// when the client went away (the connection just closes).
std::optional<Refusal> RefusalOfReadError(const boost::system::error_code& error,
                                          const HeadParser& parser, std::string_view received,
                                          std::size_t limit);

}  // namespace bio
