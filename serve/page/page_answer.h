#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <utility>
#include <vector>

#include "serve/page/page_language.h"

namespace bio {

// A request for the page, as the service read it.
struct PageRequest {
    std::vector<std::pair<QString, QString>> query;  // decoded, in order
    PageLanguage language = PageLanguage::Slovak;
    QDate today;   // the date of processing, the same for the page and its chart
    QString host;  // the Host header, for the webcal:// link; empty for none
    // Why the service could not read the query (in English, as its refusals are); empty when
    // it could.
    QString queryError;
};

struct PageAnswer {
    int status = 200;
    QByteArray html;
};

// GET /: with no query the empty form; with the form's fields the chart, its values, its
// critical days and the compatibility with a partner, or for period month 99 the links to the
// twelve months; a refused request shows its refusal beside the field, with the form as typed.
PageAnswer AnswerPage(const PageRequest& request);

// Whether `host` (a Host header) is a name or address with an optional port that a link may
// carry as it is.
bool IsLinkableHost(const QString& host);

}  // namespace bio
