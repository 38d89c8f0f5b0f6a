#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace bio {

// Text as HTML shows it, in an element or a quoted attribute: & < > " ' as character references,
// and the characters HTML does not allow in a document (controls other than tab, line feed and
// carriage return, lone surrogates, noncharacters) as U+FFFD, so that no text can open markup.
QString HtmlEscaped(QStringView text);

// The parameters as a URL's query: name=value joined by &, each percent-encoded as UTF-8 with
// only unreserved characters left as they are.
QString QueryString(const std::vector<std::pair<QString, QString>>& parameters);

}  // namespace bio
