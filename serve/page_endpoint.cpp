/*
 * Two request handlers. The page handler reads Accept-Language, today's local date and the Host.
 * It then decodes the query against the form's parameter names and passes the result to
 * AnswerPage, wrapping the HTML with its status and headers. The asset handler serves fixed bytes
 * with long caching.
 */
#include "serve/page_endpoint.h"

#include <QDateTime>
#include <array>

#include "core/request_fields.h"
#include "request/partner_birth.h"
#include "serve/local_now.h"
#include "serve/page/page_answer.h"
#include "serve/query_params.h"

namespace bio {

namespace {

// The form's fields: the request's columns and the partner's.
std::array<std::string_view, kRequestFields.size() + kPartnerFields.size()> PageParams() {
    // Request columns come first, then partner columns; this is every name DecodeQuery accepts.
    // The array's size is fixed by both tables, so i never passes its end.
    std::array<std::string_view, kRequestFields.size() + kPartnerFields.size()> names{};
    std::size_t i = 0;
    for (const RequestField& field : kRequestFields) {
        names[i++] = field.column;
    }
    for (const PartnerField& field : kPartnerFields) {
        names[i++] = field.column;
    }
    return names;
}

}  // namespace

Handler PageHandler() {
    return [](const ServeRequest& request) -> Answer {
        // Computed on the first request and shared by later ones.
        static const auto kParams = PageParams();
        PageRequest page;
        page.language = LanguageOf(QByteArrayView(
            request.acceptLanguage.data(), static_cast<qsizetype>(request.acceptLanguage.size())));
        page.today = LocalNow().date();
        page.host =
            QString::fromUtf8(request.host.data(), static_cast<qsizetype>(request.host.size()));
        QueryParams params;
        const std::optional<Refusal> refusal = DecodeQuery(request.query, kParams, params);
        PageAnswer answer;
        // On a refusal, any pairs decoded before it are dropped: page.query stays empty and only
        // the error text is passed on.
        if (refusal) {
            // The form again, with why the service could not read the query, in its words.
            page.queryError = QString::fromStdString(refusal->error + "; " + refusal->rule);
        } else {
            for (const auto& [name, value] : params) {
                page.query.emplace_back(QString::fromStdString(name),
                                        QString::fromStdString(value));
            }
        }
        answer = AnswerPage(page);
        Response response;
        // The status comes from AnswerPage, so a refused request can still carry a full HTML page
        // in its body.
        response.status = static_cast<unsigned>(answer.status);
        response.contentType = "text/html; charset=utf-8";
        response.body.assign(answer.html.constData(), static_cast<std::size_t>(answer.html.size()));
        // Only the page's own style sheet and icon may load, matching a page with no script or
        // inline style; form-action 'self' still lets the form submit to "/".
        response.headers = {
            {"Content-Security-Policy",
             "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
            {"Vary", "Accept-Language"},
            // The query holds a person's name and birth date: no cache keeps it.
            {"Cache-Control", "no-store"},
        };
        return {std::move(response), {}};
    };
}

Handler PageAssetHandler(const PageAsset& asset) {
    // Captures the asset by reference, so it must outlive the handler.
    return [&asset](const ServeRequest&) -> Answer {
        Response response;
        response.contentType = asset.contentType;
        response.body.assign(asset.bytes.data(), static_cast<std::size_t>(asset.bytes.size()));
        // The same bytes for as long as this version runs.
        response.headers = {{"Cache-Control", "public, max-age=86400"},
                            {"Content-Security-Policy", "default-src 'none'; style-src 'self'"}};
        return {std::move(response), {}};
    };
}

}  // namespace bio
