/*
 * Answers GET / from the decoded query. It reads the form's fields by name, then checks them in a
 * fixed order and stops at the first refusal: unknown or repeated names, the digits of each
 * numeric field, the rules of ReadChartRequest, and last the partner's birth date. An accepted
 * request becomes a month page (chart query, values, critical days, optional compatibility) or a
 * year page of twelve links. Every outcome is rendered by PageDocument with the fields as typed,
 * so the form comes back filled in.
 */
#include "serve/page/page_answer.h"

#include <QLocale>
#include <QRegularExpression>
#include <set>

#include "core/critical_days.h"
#include "core/day_counting.h"
#include "core/month_names.h"
#include "core/month_values.h"
#include "core/parse_input.h"
#include "core/request_fields.h"
#include "request/chart_request.h"
#include "request/partner_birth.h"
#include "request/refusal_words.h"
#include "serve/page/html_text.h"
#include "serve/page/page_html.h"
#include "serve/page/page_words.h"

namespace bio {

namespace {

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The form's values by name; the first parameter the page does not take, or takes twice, is
// returned as `bad`.
struct ReadQuery {
    PageFields typed;
    QString bad;
};

// Each name is compared with every request column and every partner column, and the last match
// wins. A repeated name keeps its first value and is reported, so day=1&day=2 leaves day as 1 and
// bad as day.
ReadQuery ReadFields(const std::vector<std::pair<QString, QString>>& query) {
    ReadQuery read;
    std::set<QString> seen;
    for (const auto& [name, value] : query) {
        std::string* target = nullptr;
        for (const RequestField& field : kRequestFields) {
            if (name == Latin1(field.column)) {
                target = &(read.typed.fields.*field.text);
            }
        }
        for (const PartnerField& field : kPartnerFields) {
            if (name == Latin1(field.column)) {
                target = &(read.typed.partner.*field.text);
            }
        }
        if (target == nullptr || !seen.insert(name).second) {
            if (read.bad.isEmpty()) {
                read.bad = name;
            }
            continue;
        }
        *target = value.toUtf8().toStdString();
    }
    return read;
}

// The digits of each numeric field, as the command line checks them; the refusal names the
// field the window's way in Slovak and the command line's way in English.
std::optional<FieldRefusal> RefusedDigits(const EntryTexts& fields, const PageWords& words) {
    // Fields with no digit count are skipped. The first failing field, in kRequestFields order, is
    // the one refused, and the fields after it are not checked.
    for (const RequestField& field : kRequestFields) {
        if (field.digits == 0) {
            continue;
        }
        try {
            CheckDigits(fields.*field.text, Latin1(field.column), field.digits);
        } catch (const FieldError& e) {
            // Without a localized message, the check's own English text is used. Otherwise the
            // field's accessible name and digit count fill the window's wording.
            const QString text =
                words.notANumber != nullptr
                    ? Words(words.notANumber, Latin1(field.accessibleName)).arg(field.digits)
                    : QString::fromUtf8(e.what());
            return FieldRefusal{field.column, {text}, {}};
        }
    }
    return std::nullopt;
}

// The partner's birth date, or its refusal.
std::optional<FieldRefusal> RefusedPartner(const PartnerTexts& partner, const PageWords& words,
                                           std::optional<BirthDate>& birth) {
    // On success `birth` is set for the compatibility. On a throw the assignment never happens.
    try {
        birth = PartnerBirthOf(partner, FieldNaming::Columns);
        return std::nullopt;
    } catch (const FieldError& e) {
        if (words.partnerMissing == nullptr) {
            return FieldRefusal{"partner", {QString::fromUtf8(e.what())}, {}};
        }
        // The same checks in the same order, for the window's language.
        QString text;
        // Any empty partner field gives the missing-partner text, ahead of every digit check.
        for (const PartnerField& field : kPartnerFields) {
            if ((partner.*field.text).empty()) {
                text = Words(words.partnerMissing);
            }
        }
        // Stops at the first field whose digits fail. names[] is paired with kPartnerFields by
        // position.
        for (std::size_t i = 0; i < kPartnerFields.size() && text.isEmpty(); ++i) {
            try {
                CheckDigits(partner.*kPartnerFields[i].text, {}, kPartnerFields[i].digits);
            } catch (const FieldError&) {
                const char* names[] = {words.day, words.month, words.year};
                text = Words(words.notANumber,
                             Words(words.partner) + QStringLiteral(": ") + Words(names[i]))
                           .arg(kPartnerFields[i].digits);
            }
        }
        // Reached only when every field is present and passed its digit check. A month outside 1
        // to 12 gives the month text, and anything else gives the day text.
        if (text.isEmpty()) {
            const int month = std::stoi(partner.month);
            text = Words(month < 1 || month > 12 ? words.partnerMonth : words.partnerDay);
        }
        return FieldRefusal{"partner", {text}, {}};
    }
}

QString DateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The parameters of the person's request, maiden left out when empty, `month` for the period
// month.
std::vector<std::pair<QString, QString>> RequestQuery(const EntryTexts& fields,
                                                      const QString& month) {
    std::vector<std::pair<QString, QString>> query;
    for (const RequestField& field : kRequestFields) {
        const QString value =
            field.text == &EntryTexts::Obdobie1 ? month : Utf8(fields.*field.text);
        if (field.text == &EntryTexts::I_Rodne && value.isEmpty()) {
            continue;
        }
        query.emplace_back(Latin1(field.column), value);
    }
    return query;
}

QString MonthTitle(int month, int year, PageLanguage language) {
    const QString name = language == PageLanguage::English
                             ? QLocale(QLocale::English).standaloneMonthName(month)
                             : Latin1(MonthNameOf(month));
    return name + QLatin1Char(' ') + QString::number(year);
}

MonthPage MonthOf(const CalcState& state, const EntryTexts& fields, const QDate& today,
                  PageLanguage language, const std::optional<BirthDate>& partner) {
    const MonthValues values =
        MonthValuesOf(BirthDateOf(state), state.PeriodMonth, state.PeriodYear, {});
    MonthPage page;
    page.monthTitle = MonthTitle(state.PeriodMonth, state.PeriodYear, language);
    // As the window names its chart: the person, then the month.
    const QString person = Utf8(fields.I_Meno).trimmed();
    // A name of only spaces counts as none, which leaves the month title alone. Otherwise the
    // trimmed name comes first, as in Aa Bb, January 2000.
    page.chartName =
        person.isEmpty() ? page.monthTitle : person + QStringLiteral(", ") + page.monthTitle;
    std::vector<std::pair<QString, QString>> query = RequestQuery(fields, Utf8(fields.Obdobie1));
    // The chart's query carries the page's date, so the chart is asked for the same day the page's
    // values were computed for.
    query.emplace_back(QStringLiteral("today"), DateText(today));
    page.chartQuery = QueryString(query);
    page.values = values.values;
    page.critical = values.critical;
    if (partner) {
        page.compatibility = CompatibilityOf(BirthDateOf(state), *partner);
    }
    return page;
}

YearPage YearOf(const CalcState& state, const PageFields& typed, PageLanguage language) {
    YearPage page;
    page.year = QString::number(state.PeriodYear);
    // Each of the twelve links carries the request with its period month set to that month.
    // Partner fields are added only when they were typed.
    for (int month = 1; month <= 12; ++month) {
        std::vector<std::pair<QString, QString>> query =
            RequestQuery(typed.fields, QString::number(month));
        for (const PartnerField& field : kPartnerFields) {
            if (!(typed.partner.*field.text).empty()) {
                query.emplace_back(Latin1(field.column), Utf8(typed.partner.*field.text));
            }
        }
        page.months.emplace_back(MonthTitle(month, state.PeriodYear, language), QueryString(query));
    }
    return page;
}

}  // namespace

bool IsLinkableHost(const QString& host) {
    // Matches dot-joined labels of 1 to 63 letters, digits or hyphens, none starting or ending
    // with a hyphen, or a bracketed run of 2 to 45 hex digits, colons and dots. Either may end in
    // a port of 1 to 5 digits. So example.org:8080 and [::1] pass, and anything with a slash or a
    // space fails.
    static const QRegularExpression kHost(QStringLiteral(
        "^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}"
        "[A-Za-z0-9])?)*|\\[[0-9A-Fa-f:.]{2,45}\\])(?::[0-9]{1,5})?$"));
    return host.size() <= 255 && kHost.match(host).hasMatch();
}

PageAnswer AnswerPage(const PageRequest& request) {
    const PageWords& words = WordsOf(request.language);
    PageContent content;
    content.host = IsLinkableHost(request.host) ? request.host : QString();
    PageAnswer answer;
    // The query could not be decoded: 400 with the empty form. The reason is in English, so a page
    // in another language marks it with the en language code.
    if (!request.queryError.isEmpty()) {
        content.queryError = request.queryError;
        content.queryErrorLanguage =
            request.language == PageLanguage::English ? QString() : QStringLiteral("en");
        answer.status = 400;
        answer.html = PageDocument(content, request.language);
        return answer;
    }
    if (request.query.empty()) {
        answer.html = PageDocument(content, request.language);
        return answer;
    }
    const ReadQuery read = ReadFields(request.query);
    content.typed = read.typed;
    // Stays 400 unless every check below passes and sets 200.
    answer.status = 400;
    if (!read.bad.isEmpty()) {
        content.queryError = Words(words.badQuery, read.bad);
        answer.html = PageDocument(content, request.language);
        return answer;
    }
    const EntryTexts& fields = content.typed.fields;
    content.refusal = RefusedDigits(fields, words);
    std::optional<BirthDate> partner;
    if (!content.refusal) {
        const RequestOutcome outcome = ReadChartRequest(fields, FieldNaming::Columns);
        if (outcome.accepted) {
            content.refusal = RefusedPartner(content.typed.partner, words, partner);
            if (!content.refusal) {
                const CalcState& state = *outcome.accepted;
                std::vector<std::pair<QString, QString>> birth;
                // The calendar link carries only Input1, Input2 and Input3, never the period or
                // the partner.
                for (std::string EntryTexts::*text :
                     {&EntryTexts::Input1, &EntryTexts::Input2, &EntryTexts::Input3}) {
                    birth.emplace_back(Latin1(FieldOf(text).column), Utf8(fields.*text));
                }
                content.calendarQuery = QueryString(birth);
                // AllMonthsCode asks for the whole year, so the page lists twelve links instead of
                // drawing a chart.
                if (state.PeriodMonth == AllMonthsCode) {
                    content.year = YearOf(state, content.typed, request.language);
                } else {
                    content.month =
                        MonthOf(state, fields, request.today, request.language, partner);
                }
                answer.status = 200;
            }
        } else {
            // The refusal is placed by the column FieldOfRule gives for the rule that failed.
            FieldRefusal refusal{FieldOfRule(outcome.rule).column, outcome.refusal, {}};
            // On a Slovak page with a named rule, the lines are replaced. Otherwise the outcome's
            // own lines are kept, and their first line is marked as Slovak for a page in another
            // language.
            if (request.language == PageLanguage::Slovak && outcome.rule != RefusedRule::None) {
                // The window's box and the rule a screen reader hears with it.
                refusal.lines = {Latin1(kRejectionText), RefusedRuleText(outcome.rule)};
            } else {
                refusal.firstLanguage = QStringLiteral("sk");  // the window's box, as printed
            }
            content.refusal = refusal;
        }
    }
    answer.html = PageDocument(content, request.language);
    return answer;
}

}  // namespace bio
