#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "serve/refusal.h"

namespace bio {

// A request target's query, decoded: each parameter's name and value, in the order given.
using QueryParams = std::vector<std::pair<std::string, std::string>>;

// Decodes `query` (the text after "?", without it) against the names an endpoint takes. Each
// name and value is percent-decoded ("+" is a space, as forms send it) and must be UTF-8 with no
// NUL; a name must be one of `known` and come at most once. A parameter with an empty name and
// value ("a=1&&b=2") is skipped. Refuses with 400 naming the parameter and the rule.
std::optional<Refusal> DecodeQuery(std::string_view query, std::span<const std::string_view> known,
                                   QueryParams& params);

// The value of `name`, or none.
const std::string* FindParam(const QueryParams& params, std::string_view name);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace bio
