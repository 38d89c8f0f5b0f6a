/*
 * Makes text fit to place in HTML and builds URL queries. HtmlEscaped walks the UTF-16 units,
 * joins a surrogate pair so the whole code point is tested, and puts U+FFFD for anything
 * AllowedInHtml rejects. It then escapes the markup characters.
 */
#include "serve/page/html_text.h"

#include <QUrl>

namespace bio {

namespace {

bool AllowedInHtml(char32_t c) {
    if (c == U'\t' || c == U'\n' || c == U'\r') {
        return true;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return false;
    }
    // Masking off the low bit catches the last two code points of every plane: 0x1FFFF & 0xFFFE is
    // 0xFFFE.
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) {
        return false;  // noncharacters
    }
    return c <= 0x10FFFF;
}

}  // namespace

QString HtmlEscaped(QStringView text) {
    QString escaped;
    // Leaves room for one eighth more, since escapes lengthen the text: 80 units reserve 90.
    escaped.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is tested as one code point and is copied or replaced whole. A surrogate
        // without its partner falls through to the next check and becomes U+FFFD.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (AllowedInHtml(code)) {
                escaped += c;
                escaped += text[i + 1];
            } else {
                escaped += QChar::ReplacementCharacter;
            }
            ++i;
            continue;
        }
        if (c.isSurrogate() || !AllowedInHtml(c.unicode())) {
            escaped += QChar::ReplacementCharacter;
            continue;
        }
        switch (c.unicode()) {
            case '&':
                escaped += QLatin1String("&amp;");
                break;
            case '<':
                escaped += QLatin1String("&lt;");
                break;
            case '>':
                escaped += QLatin1String("&gt;");
                break;
            case '"':
                escaped += QLatin1String("&quot;");
                break;
            case '\'':
                escaped += QLatin1String("&#39;");
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

QString QueryString(const std::vector<std::pair<QString, QString>>& parameters) {
    QString query;
    for (const auto& [name, value] : parameters) {
        if (!query.isEmpty()) {
            query += QLatin1Char('&');
        }
        // An empty list gives an empty string. A space becomes %20 and & becomes %26, so no name
        // or value can add a parameter.
        query += QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return query;
}

}  // namespace bio
