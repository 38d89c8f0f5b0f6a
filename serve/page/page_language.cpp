#include "serve/page/page_language.h"

#include <QByteArray>
#include <QList>
#include <algorithm>

namespace bio {

namespace {

// A weight as the header writes it: 0 to 1 with at most three decimals; -1 when malformed.
int Quality(QByteArrayView text) {
    static constexpr int kScale = 1000;
    if (text.isEmpty() || text.size() > 5 || (text[0] != '0' && text[0] != '1')) {
        return -1;
    }
    int value = (text[0] - '0') * kScale;
    if (text.size() > 1) {
        if (text[1] != '.') {
            return -1;
        }
        int unit = kScale / 10;
        for (qsizetype i = 2; i < text.size(); ++i, unit /= 10) {
            if (text[i] < '0' || text[i] > '9') {
                return -1;
            }
            value += (text[i] - '0') * unit;
        }
    }
    return value <= kScale ? value : -1;
}

// Whether `range` names the primary language `language`, with or without a region or script.
bool Names(const QByteArray& range, QByteArrayView language) {
    return range.startsWith(language) &&
           (range.size() == language.size() || range[language.size()] == '-');
}

}  // namespace

PageLanguage LanguageOf(QByteArrayView acceptLanguage) {
    // The best quality of a range naming each language; -1 for none. "*" counts for a language
    // that no range names.
    int slovak = -1;
    int english = -1;
    int others = 0;
    for (const QByteArray& item : acceptLanguage.toByteArray().split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray range = parts[0].trimmed().toLower();
        if (range.isEmpty()) {
            continue;
        }
        int quality = 1000;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts[i].trimmed().toLower();
            if (parameter.startsWith("q=")) {
                quality = Quality(parameter.mid(2));
            }
        }
        if (quality < 0) {
            return PageLanguage::Slovak;  // a header that cannot be read
        }
        if (range == "*") {
            others = std::max(others, quality);
        } else if (Names(range, "sk")) {
            slovak = std::max(slovak, quality);
        } else if (Names(range, "en")) {
            english = std::max(english, quality);
        }
    }
    slovak = slovak < 0 ? others : slovak;
    english = english < 0 ? others : english;
    return english > slovak ? PageLanguage::English : PageLanguage::Slovak;
}

const char* LanguageTag(PageLanguage language) {
    return language == PageLanguage::English ? "en" : "sk";
}

}  // namespace bio
