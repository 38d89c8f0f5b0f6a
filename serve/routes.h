#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "request/render_row.h"
#include "serve/refusal.h"

namespace bio {

// What a handler reads of a request: the head has been checked already.
struct ServeRequest {
    bool head = false;             // HEAD: the same answer without its body
    std::string_view path;         // the target before "?"
    std::string_view query;        // after "?", without it
    std::string_view ifNoneMatch;  // the header's value, empty when not sent
};

// An answer as its handler makes it; the connection adds the headers every response carries.
struct Response {
    unsigned status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // ETag, Cache-Control, Allow ...
};

// The refusal as its JSON answer.
Response RefusalResponse(const Refusal& refusal);

// Work for one of the drawers: it gets the drawer's own raster and glyphs.
using DrawWork = std::function<Response(RenderContext&)>;

// What a handler decides: an answer at once, or drawing first.
struct Answer {
    std::optional<Response> now;
    DrawWork draw;
};

using Handler = std::function<Answer(const ServeRequest&)>;

struct Route {
    std::string path;      // exact; no prefix matching
    std::string endpoint;  // its name in the metrics
    Handler handler;
};

// The service's paths and what answers each. GET and HEAD are the only methods any route takes.
class Routes {
  public:
    void Add(Route route);
    const Route* Find(std::string_view path) const;
    const std::vector<Route>& All() const { return routes_; }

  private:
    std::vector<Route> routes_;
};

// Where a request goes: its route's answer, 404 for a path no route has, 405 with Allow for a
// method other than GET and HEAD. `endpoint` gets the route's metrics name ("other" for none).
Answer Dispatch(const Routes& routes, std::string_view method, const ServeRequest& request,
                std::string& endpoint);

}  // namespace bio
