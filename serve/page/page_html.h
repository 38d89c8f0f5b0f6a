#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/compatibility.h"
#include "core/critical_days.h"
#include "core/entry_texts.h"
#include "request/partner_birth.h"
#include "serve/page/page_language.h"

namespace bio {

// The texts of the form as typed, shown again in its fields.
struct PageFields {
    EntryTexts fields;
    PartnerTexts partner;
};

// Why a request was refused, shown beside the field it concerns.
struct FieldRefusal {
    std::string_view column;  // the field's name in the form; "partner" for the partner's date
    QStringList lines;        // the message and the rule
    QString firstLanguage;    // the language of the first line when not the page's ("sk")
};

// One month's chart.
struct MonthPage {
    QString chartName;   // the person and the month, as the window names the chart
    QString monthTitle;  // the month and year alone
    QString chartQuery;  // the query of /v1/chart.png for the same chart
    std::array<std::vector<std::int32_t>, 3> values;  // a value a day, a list a cycle
    CriticalDays critical;
    std::optional<Compatibility> compatibility;
};

// Period month 99: the months of the year, each a link to its own page.
struct YearPage {
    QString year;
    std::vector<std::pair<QString, QString>> months;  // name, the page's query for it
};

struct PageContent {
    PageFields typed;
    std::optional<FieldRefusal> refusal;
    QString queryError;          // a parameter the page cannot take; shown above the form
    QString queryErrorLanguage;  // its language when not the page's
    std::optional<MonthPage> month;
    std::optional<YearPage> year;
    QString calendarQuery;  // the query of /v1/critical-days.ics for the person; empty for none
    QString host;           // where the page was asked for, for the webcal:// link; may be empty
};

// The whole page, UTF-8: the answer when there is one, and the form with the values typed. No
// script and no inline style: everything it loads is the service's own.
QByteArray PageDocument(const PageContent& content, PageLanguage language);

}  // namespace bio
