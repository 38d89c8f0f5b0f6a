#pragma once

#include <QByteArrayView>

namespace bio {

// The languages the page speaks: Slovak, as the window does, and English.
enum class PageLanguage { Slovak, English };

// The page's language for a request's Accept-Language header (empty when it has none): English
// when the header prefers English to Slovak, by the quality of the most specific range that
// matches each (RFC 4647's lookup; "*" stands in for a language the header does not name);
// otherwise, and for a header that cannot be read, Slovak.
PageLanguage LanguageOf(QByteArrayView acceptLanguage);

// "sk" or "en", for the page's lang attribute.
const char* LanguageTag(PageLanguage language);

}  // namespace bio
