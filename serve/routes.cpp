/*
 * Keeps the service's routes in a list searched in order and sends each request to one. Dispatch
 * looks the path up with Find, refuses an unknown path or method through RefusalResponse, and
 * otherwise returns whatever the route's handler answers.
 */
#include "serve/routes.h"

namespace bio {

Response RefusalResponse(const Refusal& refusal) {
    Response response;
    response.status = refusal.status;
    response.contentType = "application/json";
    response.body = RefusalJson(refusal);
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
}

void Routes::Add(Route route) {
    // A path added twice keeps its first place in the list but takes the later route's endpoint
    // and handler.
    for (Route& existing : routes_) {
        if (existing.path == route.path) {
            existing = std::move(route);
            return;
        }
    }
    routes_.push_back(std::move(route));
}

const Route* Routes::Find(std::string_view path) const {
    for (const Route& route : routes_) {
        if (route.path == path) {
            return &route;
        }
    }
    return nullptr;
}

Answer Dispatch(const Routes& routes, std::string_view method, const ServeRequest& request,
                std::string& endpoint) {
    const Route* route = routes.Find(request.path);
    endpoint = route != nullptr ? route->endpoint : "other";
    if (route == nullptr) {
        std::string paths;
        // The 404 rule lists every path in the order added, joined by commas, as in "the service
        // answers /livez, /readyz".
        for (const Route& known : routes.All()) {
            paths += paths.empty() ? "" : ", ";
            paths += known.path;
        }
        return {RefusalResponse({404, "no such path", "the service answers " + paths, ""}), {}};
    }
    // The path is checked first, so a POST to an unknown path gets 404, not 405.
    if (method != "GET" && method != "HEAD") {
        Response response = RefusalResponse(
            {405, "the method is not allowed here", "this path answers GET and HEAD", ""});
        response.headers.emplace_back("Allow", "GET, HEAD");
        return {std::move(response), {}};
    }
    return route->handler(request);
}

}  // namespace bio
