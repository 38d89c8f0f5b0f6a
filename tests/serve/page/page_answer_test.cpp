// The page's answers: the form, a month's chart with its table, the twelve months, refusals
// beside their fields, names that cannot open markup, nothing inline.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "serve/page/page_answer.h"

namespace {

using bio::PageAnswer;
using bio::PageLanguage;
using bio::PageRequest;
using Query = std::vector<std::pair<QString, QString>>;

// Builds a full, valid form query in the same order as the form's inputs, with maiden and partner
// fields present but empty; month picks the period month.
Query Person(const QString& name, const QString& month = QStringLiteral("2")) {
    return {{"day", "20"},           {"month", "1"},      {"year", "1984"},
            {"name", name},          {"maiden", ""},      {"period_month", month},
            {"period_year", "1984"}, {"partner_day", ""}, {"partner_month", ""},
            {"partner_year", ""}};
}

// Sets the value of every pair with that key and returns the copy. A key not already present is
// not added, so only fields that Person holds can be changed.
Query With(Query query, const QString& name, const QString& value) {
    for (auto& [key, old] : query) {
        if (key == name) {
            old = value;
        }
    }
    return query;
}

// The today given to AnswerPage is fixed, so the chart link's today parameter and every computed
// value stay the same on any run. The host is what the webcal link is built from.
PageAnswer Answer(const Query& query, PageLanguage language = PageLanguage::Slovak,
                  const QString& host = QStringLiteral("127.0.0.1:8080")) {
    PageRequest request;
    request.query = query;
    request.language = language;
    request.today = QDate(2026, 12, 18);
    request.host = host;
    return bio::AnswerPage(request);
}

QString Html(const PageAnswer& answer) {
    return QString::fromUtf8(answer.html);
}

// Collects capture group 1 of every non-overlapping match, in order; a pattern without a group
// yields empty strings.
QStringList All(const QString& html, const char* pattern) {
    QStringList found;
    auto it = QRegularExpression(QString::fromLatin1(pattern)).globalMatch(html);
    while (it.hasNext()) {
        found << it.next().captured(1);
    }
    return found;
}

// What every page must be: a whole document in its language, nothing inline that a
// Content-Security-Policy of default-src 'self' would block, every input labelled.
void ExpectSoundPage(const QString& html, const char* language) {
    // The lang attribute must be exactly the given code, right after the doctype line.
    EXPECT_TRUE(html.startsWith(
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">").arg(QLatin1String(language))));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</html>\n")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(QStringLiteral("<style"), Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(QStringLiteral(" style="), Qt::CaseInsensitive));
    // No attribute of any tag is an event handler (their values hold no quote: it is escaped).
    for (QString attributes : All(html, "<[a-z0-9]+([^>]*)>")) {
        // Quoted values are dropped first so that text like onerror= inside an escaped value, as
        // in ANameCannotOpenMarkup, is not read as an attribute.
        attributes.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
        EXPECT_FALSE(attributes.contains(QRegularExpression(QStringLiteral("\\son[a-z]+="))))
            << attributes.toStdString();
    }
    EXPECT_FALSE(html.contains(QStringLiteral("javascript:"), Qt::CaseInsensitive));
    // Every captured link is still HTML-escaped, so & appears as &amp;. Only site-relative paths
    // and webcal links pass.
    for (const QString& link : All(html, "(?:src|href)=\"([^\"]*)\"")) {
        EXPECT_TRUE(link.startsWith(QLatin1Char('/')) ||
                    link.startsWith(QLatin1String("webcal://")))
            << link.toStdString();
    }
    // Inputs and labels must match in the same order, so each input has its label. Every page,
    // blank, refused or answered, keeps all ten inputs.
    const QStringList ids = All(html, "<input id=\"([^\"]+)\"");
    EXPECT_EQ(ids, All(html, "<label for=\"([^\"]+)\""));
    EXPECT_EQ(ids.size(), 10);
}

TEST(PageAnswer, TheFormHasTheWindowsFieldsInItsOrderThenThePartners) {
    const PageAnswer answer = Answer({});
    EXPECT_EQ(answer.status, 200);
    const QString html = Html(answer);
    ExpectSoundPage(html, "sk");
    // The pattern needs name to follow id directly in each input tag.
    EXPECT_EQ(All(html, "<input id=\"[^\"]+\" name=\"([^\"]+)\""),
              (QStringList{"day", "month", "year", "name", "maiden", "period_month", "period_year",
                           "partner_day", "partner_month", "partner_year"}));
    EXPECT_TRUE(html.contains(QStringLiteral("<form method=\"get\" action=\"/\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("<button type=\"submit\">Prepocitaj</button>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<legend>Datum narodenia</legend>")));
    EXPECT_FALSE(html.contains(QStringLiteral("role=\"alert\"")));
    // The English page is checked for lang en and its own button text.
    ExpectSoundPage(Html(Answer({}, PageLanguage::English)), "en");
    EXPECT_TRUE(Html(Answer({}, PageLanguage::English)).contains(QStringLiteral(">Calculate<")));
}

TEST(PageAnswer, AMonthShowsTheChartItsValuesAndCriticalDays) {
    const PageAnswer answer = Answer(Person(QStringLiteral("A B")));
    EXPECT_EQ(answer.status, 200);
    const QString html = Html(answer);
    ExpectSoundPage(html, "sk");
    // The chart URL carries only the non-empty fields, so maiden and the empty partner fields are
    // left out. today is appended so the image matches the page's day. Inside the attribute each &
    // is written &amp;, and the name's space is %20 as QueryString encodes it.
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<img class=\"chart\" src=\"/v1/chart.png?day=20&amp;month=1&amp;year=1984&amp;name=A%20B"
        "&amp;period_month=2&amp;period_year=1984&amp;today=2026-12-18\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("alt=\"Graf biorytmu: A B, februar 1984.")));
    EXPECT_TRUE(html.contains(QStringLiteral("<h1>Biorytmus: A B, februar 1984</h1>")));
    // The table the chart prints: a row a day, the three cycles as columns.
    const QStringList rows = All(html, "<tr><th scope=\"row\">[0-9]+</th>(.*?)</tr>");
    ASSERT_EQ(rows.size(), 29);
    // Columns follow the order of the critical-day list below: physical, emotional, intellectual.
    EXPECT_EQ(rows[0], QStringLiteral("<td>-2</td><td>3</td><td>6</td>"));
    EXPECT_EQ(rows[28], QStringLiteral("<td>-9</td><td>3</td><td>8</td>"));
    // Critical days are listed per cycle as days of the period month, separated by comma and
    // space.
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>fyzicky</dt><dd>12, 23</dd>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>emocionalny</dt><dd>3, 17</dd>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>intelektualny</dt><dd>5, 22</dd>")));
    // The webcal link is built from the request's host and carries only the birth date; the
    // download link is the same path, site-relative.
    EXPECT_TRUE(html.contains(QStringLiteral(
        "href=\"webcal://127.0.0.1:8080/v1/critical-days.ics?day=20&amp;month=1&amp;year=1984\"")));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "href=\"/v1/critical-days.ics?day=20&amp;month=1&amp;year=1984\" download")));
    // With the partner fields empty, no compatibility section is rendered.
    EXPECT_FALSE(html.contains(QStringLiteral("id=\"compatibility\"")));
    // The form again, as typed.
    EXPECT_TRUE(
        html.contains(QStringLiteral("name=\"name\" class=\"text\" type=\"text\" "
                                     "autocomplete=\"name\" value=\"A B\"")));
}

TEST(PageAnswer, APartnerAddsTheCompatibility) {
    Query query = With(Person(QStringLiteral("Ab Cd")), "partner_day", "20");
    query = With(With(query, "partner_month", "9"), "partner_year", "1992");
    query = With(With(With(query, "day", "15"), "month", "6"), "year", "1990");
    query = With(With(query, "period_month", "3"), "period_year", "2025");
    const QString html = Html(Answer(query, PageLanguage::English));
    ExpectSoundPage(html, "en");
    // Compatibility is shown per cycle and overall as whole percentages with a space before %.
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>physical</dt><dd>100 %</dd>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>emotional</dt><dd>14 %</dd>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>intellectual</dt><dd>82 %</dd>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<dt>overall</dt><dd>65 %</dd>")));
    // English month names are capitalised, while the Slovak heading above uses a lower-case month.
    EXPECT_TRUE(html.contains(QStringLiteral("<h1>Biorhythm: Ab Cd, March 2025</h1>")));
}

TEST(PageAnswer, PeriodMonth99LinksTheTwelveMonths) {
    const QString html = Html(Answer(Person(QStringLiteral("A B"), QStringLiteral("99"))));
    ExpectSoundPage(html, "sk");
    // Each month link points back to the page with its own query. period_month is never first or
    // last in it, so it has &amp; on both sides.
    const QStringList links = All(html, "<li><a href=\"/\\?([^\"]+)\">");
    ASSERT_EQ(links.size(), 12);
    for (int month = 1; month <= 12; ++month) {
        EXPECT_TRUE(
            links[month - 1].contains(QStringLiteral("&amp;period_month=%1&amp;").arg(month)))
            << links[month - 1].toStdString();
    }
    EXPECT_TRUE(html.contains(QStringLiteral(">januar 1984</a>")));
    // The twelve-month list draws no chart.
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
}

TEST(PageAnswer, ANameCannotOpenMarkup) {
    const QString name = QStringLiteral("<script>alert(1)</script>\"'><img src=x onerror=y>");
    // The periods 2, 99 and 13 reach the three kinds of page: a month's chart, the twelve-month
    // list, and a refusal of the month.
    for (const QString& period :
         {QStringLiteral("2"), QStringLiteral("99"), QStringLiteral("13")}) {
        const QString html = Html(Answer(Person(name, period)));
        ExpectSoundPage(html, "sk");
        EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
        EXPECT_FALSE(html.contains(QStringLiteral("<img src=x")));
        // The form's value attribute shows the name with each character escaped exactly as
        // HtmlEscaped does.
        EXPECT_TRUE(html.contains(QStringLiteral(
            "value=\"&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&gt;&lt;img src=x "
            "onerror=y&gt;\"")));
    }
}

// One refusal to provoke. The what member names the case in output. The field member is the suffix
// of the input id f-<field>. The lines member holds the paragraphs expected in the refusal box,
// with &#39; already turned back into an apostrophe.
struct RefusalCase {
    const char* what;
    Query query;
    PageLanguage language;
    const char* field;  // the input the refusal follows
    QStringList lines;
};

// gtest prints a parameter through this, so a failure shows the short description instead of raw
// bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.what;
}

class PageRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(PageRefusal, ShowsTheRuleBesideItsFieldWithTheValuesKept) {
    const RefusalCase& c = GetParam();
    const PageAnswer answer = Answer(c.query, c.language);
    // A refused form still gets a whole HTML page, with status 400.
    EXPECT_EQ(answer.status, 400);
    const QString html = Html(answer);
    ExpectSoundPage(html, c.language == PageLanguage::Slovak ? "sk" : "en");
    EXPECT_EQ(All(html, "(<div class=\"refusal\" id=\"refusal\" role=\"alert\">)").size(), 1);
    // All refusal divs, whatever their other attributes, must come down to that single one.
    EXPECT_EQ(All(html, "<div class=\"refusal\"[^>]*>(.*?)</div>"),
              QStringList{All(html, "<div class=\"refusal\"[^>]*>(.*?)</div>").value(0)});
    QStringList shown;
    // The box is split into paragraphs. Each opening p tag is stripped, and only &#39; is
    // unescaped, the one entity the expected messages contain.
    for (const QString& line : All(html, "<div class=\"refusal\"[^>]*>(.*?)</div>")
                                   .value(0)
                                   .split(QStringLiteral("</p>"), Qt::SkipEmptyParts)) {
        shown << QString(line)
                     .remove(QRegularExpression(QStringLiteral("^<p[^>]*>")))
                     .replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    }
    // Range and order rules show the shared heading line first; format and partner rules show only
    // their own line.
    EXPECT_EQ(shown, c.lines);
    // After its field, before the next group of fields; that field is marked and focused.
    const qsizetype input =
        html.indexOf(QStringLiteral("<input id=\"f-%1\"").arg(QLatin1String(c.field)));
    const qsizetype refusal = html.indexOf(QStringLiteral("id=\"refusal\""));
    ASSERT_GE(input, 0);
    EXPECT_GT(refusal, input);
    // The first fieldset after the input and the first after the refusal must be the same one. If
    // no fieldset follows, both give -1 and still compare equal.
    EXPECT_EQ(html.indexOf(QStringLiteral("<fieldset"), input),
              html.indexOf(QStringLiteral("<fieldset"), refusal))
        << "no group between the field and its refusal";
    // The tag runs from the input's start to its first >, so the checks below look only at that
    // input's attributes.
    const QString tag = html.mid(input, html.indexOf(QLatin1Char('>'), input) - input);
    EXPECT_TRUE(tag.contains(QStringLiteral("aria-invalid=\"true\""))) << tag.toStdString();
    EXPECT_TRUE(tag.contains(QStringLiteral("refusal\""))) << tag.toStdString();
    // Only the refused field takes focus, so the page has a single autofocus.
    EXPECT_EQ(html.count(QStringLiteral(" autofocus")), 1);
    // Every value as typed.
    for (const auto& [name, value] : c.query) {
        EXPECT_TRUE(html.contains(QStringLiteral("name=\"%1\"").arg(name)));
        const qsizetype at = html.indexOf(QStringLiteral("name=\"%1\"").arg(name));
        EXPECT_TRUE(html.mid(at, 200).contains(QStringLiteral("value=\"%1\"").arg(value)))
            << name.toStdString();
    }
    // A refusal draws no chart, even when the rest of the query is valid.
    EXPECT_FALSE(html.contains(QStringLiteral("<img")));
}

// Heading line that precedes the field message for range and order refusals.
const QString kRefused = QStringLiteral("Zadane vstupne udaje su chybne!");

// Partner problems are always reported on partner_year, the last partner field, whether a part is
// missing or the month is out of range. English messages name the parameter in parentheses.
INSTANTIATE_TEST_SUITE_P(
    Rules, PageRefusal,
    testing::Values(RefusalCase{"birth month, Slovak",
                                With(Person("Ab"), "month", "13"),
                                PageLanguage::Slovak,
                                "month",
                                {kRefused, "Pole Mesiac narodenia musi byt 1 az 12"}},
                    RefusalCase{"birth month, English",
                                With(Person("Ab"), "month", "13"),
                                PageLanguage::English,
                                "month",
                                {kRefused, "the birth month (month) must be 1 to 12"}},
                    RefusalCase{"birth day",
                                With(Person("Ab"), "day", "32"),
                                PageLanguage::Slovak,
                                "day",
                                {kRefused, "Pole Den narodenia musi byt 1 az 31"}},
                    RefusalCase{"period before birth",
                                With(Person("Ab"), "period_year", "1983"),
                                PageLanguage::English,
                                "period_year",
                                {kRefused,
                                 "the period (period_month/period_year) lies before the birth "
                                 "(year)"}},
                    RefusalCase{"period month",
                                With(Person("Ab"), "period_month", "13"),
                                PageLanguage::Slovak,
                                "period_month",
                                {kRefused,
                                 "Pole Mesiac obdobia musi byt 1 az 12, alebo 99 pre "
                                 "vsetkych dvanast mesiacov"}},
                    RefusalCase{"digits, Slovak",
                                With(Person("Ab"), "year", "19x4"),
                                PageLanguage::Slovak,
                                "year",
                                {"Pole Rok narodenia musi byt cele cislo (najviac 4 cislice)"}},
                    RefusalCase{"digits, English",
                                With(Person("Ab"), "day", ""),
                                PageLanguage::English,
                                "day",
                                {"day wants 1 or 2 digits, not ''"}},
                    RefusalCase{"partner in part",
                                With(Person("Ab"), "partner_day", "3"),
                                PageLanguage::Slovak,
                                "partner_year",
                                {"Datum narodenia partnera potrebuje den, mesiac aj rok"}},
                    RefusalCase{
                        "partner's month",
                        With(With(With(Person("Ab"), "partner_day", "3"), "partner_month", "13"),
                             "partner_year", "1990"),
                        PageLanguage::English,
                        "partner_year",
                        {"the partner's birth month (partner_month) must be 1 to 12"}}),
    [](const testing::TestParamInfo<RefusalCase>& param) {
        QString name = QString::fromLatin1(param.param.what);
        // Runs of characters other than letters and digits become one underscore, because gtest
        // names allow only letters, digits and underscores; for example "birth month, Slovak"
        // gives birth_month_Slovak.
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return name.toStdString();
    });

TEST(PageAnswer, AParameterThePageDoesNotTakeIsNamed) {
    // An unknown parameter and a repeated one are both refused. In both queries query[1].first is
    // the key that breaks the rule, so the message must name it.
    for (const Query& query :
         {Query{{"day", "1"}, {"colour", "red"}}, Query{{"day", "1"}, {"day", "2"}}}) {
        const PageAnswer answer = Answer(query, PageLanguage::English);
        EXPECT_EQ(answer.status, 400);
        const QString html = Html(answer);
        ExpectSoundPage(html, "en");
        EXPECT_TRUE(html.contains(QStringLiteral("role=\"alert\"><p>The page does not know the "
                                                 "parameter %1")
                                      .arg(query[1].first)))
            << html.toStdString();
    }
}

TEST(PageAnswer, OnlyAHostOfANameOrAddressGoesIntoTheWebcalLink) {
    // Accepted hosts are a name, an IPv4 address or a bracketed IPv6 address, each with an
    // optional port.
    for (const char* host : {"localhost", "example.org:8443", "[::1]:8080", "127.0.0.1"}) {
        EXPECT_TRUE(bio::IsLinkableHost(QString::fromLatin1(host))) << host;
    }
    for (const char* host :
         {"", "a b", "evil\"x", "a/b", "a@b", "-a.org", "a..b", ":80", "x:123456"}) {
        EXPECT_FALSE(bio::IsLinkableHost(QString::fromLatin1(host))) << host;
        // A host that is refused leaves the webcal link out, and the rest of the page is still
        // rendered.
        EXPECT_FALSE(Html(Answer(Person("A"), PageLanguage::Slovak, QString::fromLatin1(host)))
                         .contains(QStringLiteral("webcal:")))
            << host;
    }
}

}  // namespace
