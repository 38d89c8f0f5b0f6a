// Text made safe for HTML, and queries for links.
#include <gtest/gtest.h>

#include <QString>

#include "serve/page/html_text.h"

namespace {

// Each pair is an input and what HtmlEscaped must return. The five markup characters become
// entities, and an existing entity is escaped again rather than kept. NUL, C0 controls other than
// tab and newline, DEL, C1 controls, noncharacters and unpaired surrogates each become one U+FFFD
// per code unit. Other text passes unchanged.
TEST(HtmlText, EscapesMarkupAndReplacesWhatHtmlForbids) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Jana Mrkvickova"), QStringLiteral("Jana Mrkvickova")},
        {QStringLiteral("<script>alert(1)</script>"),
         QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")},
        {QStringLiteral("\" onerror=\"x"), QStringLiteral("&quot; onerror=&quot;x")},
        {QStringLiteral("' autofocus='"), QStringLiteral("&#39; autofocus=&#39;")},
        {QStringLiteral("&amp; &lt;"), QStringLiteral("&amp;amp; &amp;lt;")},
        {QString::fromUtf8(u8"\u017Dofia \u010Cern\u00E1"),
         QString::fromUtf8(u8"\u017Dofia \u010Cern\u00E1")},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QString(QChar(0)) + QStringLiteral("a\x01\x7F"), QStringLiteral("\uFFFDa\uFFFD\uFFFD")},
        {QStringLiteral("tab\tline\nend"), QStringLiteral("tab\tline\nend")},
        {QString(QChar(0x85)) + QChar(0xFFFE) + QChar(0xFDD0),
         QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00),
         QStringLiteral("\uFFFDx\uFFFD")},
    };
    // The input is streamed after a failed check so the failing case names itself.
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(bio::HtmlEscaped(text), escaped) << text.toStdString();
    }
}

// Pairs are joined as key=value with &. A space becomes %20 rather than +, and a non-ASCII
// character becomes its UTF-8 bytes in uppercase hex. An empty list gives an empty string with no
// leading ?.
TEST(HtmlText, QueryEncodesEverythingButUnreservedCharacters) {
    EXPECT_EQ(bio::QueryString({{QStringLiteral("name"), QStringLiteral("A B&c=d")},
                                {QStringLiteral("day"), QStringLiteral("7")}}),
              QStringLiteral("name=A%20B%26c%3Dd&day=7"));
    EXPECT_EQ(bio::QueryString({{QStringLiteral("name"), QString::fromUtf8("\xC5\xBD<#>")}}),
              QStringLiteral("name=%C5%BD%3C%23%3E"));
    EXPECT_EQ(bio::QueryString({}), QString());
}

}  // namespace
