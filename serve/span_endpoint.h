#pragma once

#include <string_view>
#include <variant>

#include "request/span_request.h"
#include "serve/refusal.h"
#include "serve/routes.h"

namespace bio {

// A span's query read as biorhythm-render reads --day, --month, --year, --from, --to and the
// partner's options, with its messages; the refusal names the parameter.
std::variant<SpanRun, Refusal> CheckSpanQuery(std::string_view query);

// The handler of /v1/span.json: the line of --from/--to --json.
Handler SpanHandler();

}  // namespace bio
