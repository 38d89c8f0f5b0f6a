/*
 * Builds the whole HTML page from a PageContent in one pass. A Document holds the content, the
 * language's word table and a growing QString. Build appends the head and heading, then one of
 * three bodies: a month's chart, table and critical days; a year's month links; or the intro. It
 * then adds calendar links when there is a calendar query, and finally the form. The form shows
 * the typed values again, and a field refusal is placed after the field or date group it concerns.
 * The inputs it concerns are marked invalid, and the first of them gets autofocus through a flag
 * shared by every Input call.
 */
#include "serve/page/page_html.h"

#include <QStringList>
#include <algorithm>

#include "core/cycle_table.h"
#include "core/request_fields.h"
#include "serve/page/html_text.h"
#include "serve/page/page_assets.h"
#include "serve/page/page_words.h"

namespace bio {

namespace {

// The id of the refusal box. Both the field refusal and the query-error box use it, and refused
// inputs name it in aria-describedby so it is read with the field.
constexpr char kRefusalId[] = "refusal";

QString Escaped(const QString& text) {
    return HtmlEscaped(text);
}

// Widens bytes one character per byte; used for column names, which go into the markup unescaped.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Build appends to html_ and never resets it, so each Document yields one page.
class Document {
  public:
    // Keeps references to the content and the word table, so the content must outlive the
    // Document; PageDocument builds and discards it within one expression.
    Document(const PageContent& content, PageLanguage language)
        : content_(content), words_(WordsOf(language)), language_(language) {}

    QByteArray Build() {
        html_ += QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n")
                     .arg(QLatin1String(LanguageTag(language_)));
        html_ +=
            QStringLiteral(
                "<meta charset=\"utf-8\">\n"
                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                "<title>%1</title>\n"
                "<link rel=\"stylesheet\" href=\"%2\">\n"
                "<link rel=\"icon\" href=\"%3\" type=\"image/svg+xml\">\n"
                "</head>\n<body>\n<main>\n")
                .arg(Escaped(Title()), QLatin1String(kStyleSheetPath), QLatin1String(kIconPath));
        html_ += QStringLiteral("<h1>%1</h1>\n").arg(Escaped(Title()));
        // A month wins over a year when both are set; the intro appears only when neither is.
        if (content_.month) {
            Month(*content_.month);
        } else if (content_.year) {
            Year(*content_.year);
        } else {
            html_ += QStringLiteral("<p>%1</p>\n").arg(Escaped(W(words_.intro)));
        }
        // The calendar section depends only on the calendar query, not on whether a month or year
        // is shown.
        if (!content_.calendarQuery.isEmpty()) {
            Calendar();
        }
        Form();
        html_ += QStringLiteral("</main>\n</body>\n</html>\n");
        // Encoded to UTF-8 to match the meta charset written in the head.
        return html_.toUtf8();
    }

  private:
    // A word with no argument: Words leaves the text as it is when the argument is null, so a "%1"
    // in such a word would stay literal.
    static QString W(const char* text) { return Words(text); }

    // Called for both the title element and the h1, with the same precedence as Build: month, then
    // year, then the fixed title. For example, chartHeading "Biorhythm: %1" with chartName "X"
    // gives "Biorhythm: X".
    QString Title() const {
        if (content_.month) {
            return Words(words_.chartHeading, content_.month->chartName);
        }
        if (content_.year) {
            return Words(words_.monthsHeading, content_.year->year);
        }
        return W(words_.title);
    }

    void Month(const MonthPage& month) {
        // The query is escaped as attribute text. The fixed width and height reserve the chart's
        // space before the image loads.
        html_ +=
            QStringLiteral(
                "<img class=\"chart\" src=\"/v1/chart.png?%1\" width=\"640\" height=\"480\" "
                "alt=\"%2\">\n")
                .arg(Escaped(month.chartQuery), Escaped(Words(words_.chartAlt, month.chartName)));
        Table(month);
        Critical(month.critical);
        if (month.compatibility) {
            Compatibility(*month.compatibility);
        }
    }

    // One row per day and one column per cycle. The row count comes from the first cycle, and
    // every cycle is read at the same index, so all three lists must be at least that long.
    void Table(const MonthPage& month) {
        html_ += QStringLiteral("<table id=\"values\">\n<caption>%1</caption>\n<thead><tr>")
                     .arg(Escaped(Words(words_.tableCaption, month.monthTitle)));
        for (const char* column :
             {words_.dayColumn, words_.physical, words_.emotional, words_.intellectual}) {
            html_ += QStringLiteral("<th scope=\"col\">%1</th>").arg(Escaped(W(column)));
        }
        html_ += QStringLiteral("</tr></thead>\n<tbody>\n");
        for (std::size_t day = 0; day < month.values[0].size(); ++day) {
            // Days are shown from 1: index 0 prints "1".
            html_ += QStringLiteral("<tr><th scope=\"row\">%1</th>").arg(day + 1);
            // Cells follow the order of the values array, under headers written in the order
            // physical, emotional, intellectual.
            for (const std::vector<std::int32_t>& cycle : month.values) {
                html_ += QStringLiteral("<td>%1</td>").arg(cycle[day]);
            }
            html_ += QStringLiteral("</tr>\n");
        }
        html_ += QStringLiteral("</tbody>\n</table>\n");
    }

    void Critical(const CriticalDays& days) {
        html_ += QStringLiteral("<h2>%1</h2>\n<dl class=\"critical\" id=\"critical\">\n")
                     .arg(Escaped(W(words_.criticalHeading)));
        // Pairs each label with a pointer to its day list, so one loop writes all five rows
        // without copying the vectors.
        const std::pair<const char*, const std::vector<std::int32_t>*> lists[] = {
            {words_.physical, &days.cycles[kPhysical]},
            {words_.emotional, &days.cycles[kEmotional]},
            {words_.intellectual, &days.cycles[kIntellectual]},
            {words_.doubled, &days.doubled},
            {words_.triple, &days.triple},
        };
        for (const auto& [name, list] : lists) {
            QStringList numbers;
            for (const std::int32_t day : *list) {
                numbers << QString::number(day);
            }
            // An empty list shows the "none" word rather than an empty dd. The numbers are only
            // digits, so they are joined unescaped; for example, {3, 17} becomes "3, 17".
            html_ +=
                QStringLiteral("<dt>%1</dt><dd>%2</dd>\n")
                    .arg(Escaped(W(name)), numbers.isEmpty() ? Escaped(W(words_.criticalNone))
                                                             : numbers.join(QStringLiteral(", ")));
        }
        html_ += QStringLiteral("</dl>\n");
    }

    void Compatibility(const bio::Compatibility& compatibility) {
        html_ += QStringLiteral("<h2>%1</h2>\n<dl class=\"critical\" id=\"compatibility\">\n")
                     .arg(Escaped(W(words_.compatibilityHeading)));
        const std::pair<const char*, std::int32_t> rows[] = {
            {words_.physical, compatibility.cycles[kPhysical]},
            {words_.emotional, compatibility.cycles[kEmotional]},
            {words_.intellectual, compatibility.cycles[kIntellectual]},
            {words_.overall, compatibility.overall},
        };
        for (const auto& [name, percent] : rows) {
            // The first arg fills %1 and the second fills the remaining %2, so a percent of 75
            // reads "75 %".
            html_ +=
                QStringLiteral("<dt>%1</dt><dd>%2 %</dd>\n").arg(Escaped(W(name))).arg(percent);
        }
        html_ += QStringLiteral("</dl>\n");
    }

    void Year(const YearPage& year) {
        html_ += QStringLiteral("<p>%1</p>\n<ul class=\"links\" id=\"months\">\n")
                     .arg(Escaped(W(words_.monthsIntro)));
        // Each month links to "/?" with its own query, so choosing one comes back to this page
        // with that month's answer.
        for (const auto& [name, query] : year.months) {
            html_ += QStringLiteral("<li><a href=\"/?%1\">%2</a></li>\n")
                         .arg(Escaped(query), Escaped(name));
        }
        html_ += QStringLiteral("</ul>\n");
    }

    void Calendar() {
        // The same path serves both links. The webcal link needs an absolute address, so it is
        // offered only when the host is known; the download link is relative and always present.
        const QString path = QStringLiteral("/v1/critical-days.ics?") + content_.calendarQuery;
        html_ += QStringLiteral("<h2>%1</h2>\n<p>%2</p>\n<ul class=\"links\">\n")
                     .arg(Escaped(W(words_.calendarHeading)), Escaped(W(words_.calendarIntro)));
        if (!content_.host.isEmpty()) {
            html_ += QStringLiteral("<li><a id=\"webcal\" href=\"%1\">%2</a></li>\n")
                         .arg(Escaped(QStringLiteral("webcal://") + content_.host + path),
                              Escaped(W(words_.subscribe)));
        }
        // The download attribute gives the saved file a fixed name whatever the query.
        html_ += QStringLiteral(
                     "<li><a id=\"ics\" href=\"%1\" download=\"kriticke-dni.ics\">%2</a>"
                     "</li>\n</ul>\n")
                     .arg(Escaped(path), Escaped(W(words_.download)));
    }

    // The refusal of `column`, placed after its field, and what the field then carries.
    QString RefusalOf(std::string_view column) const {
        // Returns an empty string when there is no refusal or it names another column, so callers
        // can append the result unconditionally.
        if (!content_.refusal || content_.refusal->column != column) {
            return {};
        }
        QString html = QStringLiteral("<div class=\"refusal\" id=\"%1\" role=\"alert\">")
                           .arg(QLatin1String(kRefusalId));
        // Each line becomes its own paragraph. Only the first gets a lang attribute, and only when
        // firstLanguage is set, for example "sk" on an English page.
        for (qsizetype i = 0; i < content_.refusal->lines.size(); ++i) {
            const QString& language = content_.refusal->firstLanguage;
            html += QStringLiteral("<p%1>%2</p>")
                        .arg(i == 0 && !language.isEmpty()
                                 ? QStringLiteral(" lang=\"%1\"").arg(Escaped(language))
                                 : QString(),
                             Escaped(content_.refusal->lines[i]));
        }
        return html + QStringLiteral("</div>\n");
    }

    bool Refused(std::string_view column) const {
        return content_.refusal && content_.refusal->column == column;
    }

    // value points into content_.typed. refusal equals column for fields refused on their own, or
    // "partner" for the partner's date so that one refusal marks all three inputs.
    struct Field {
        std::string_view column;
        const char* label;
        const std::string* value;
        int digits;  // 0 for a name
        const char* autocomplete;
        std::string_view refusal;  // whose refusal marks this field: its own, or its group's
    };

    // One labelled input: numbers get the width of their digits, names a wide box; described by
    // the group's hint and, when refused, by the refusal, which then has the focus.
    void Input(const Field& field, const QString& hintId) {
        // Numbers stay type text with a numeric keypad, so what was typed, leading zeros included,
        // comes back unchanged. For example, 4 digits gives class "digits4" and maxlength "4".
        const QString kind = field.digits == 0
                                 ? QStringLiteral("class=\"text\" type=\"text\"")
                                 : QStringLiteral(
                                       "class=\"digits%1\" type=\"text\" inputmode=\"numeric\" "
                                       "maxlength=\"%1\"")
                                       .arg(field.digits);
        // The hint comes first, then the refusal, in the order a screen reader reads them.
        QStringList describedBy;
        if (!hintId.isEmpty()) {
            describedBy << hintId;
        }
        QString marks;
        if (Refused(field.refusal)) {
            describedBy << QLatin1String(kRefusalId);
            marks = QStringLiteral(" aria-invalid=\"true\"");
            // Only the first refused input in document order gets autofocus. With a partner
            // refusal all three inputs are marked invalid, but only the first one is focused.
            if (!focusGiven_) {
                marks += QStringLiteral(" autofocus");
                focusGiven_ = true;
            }
        }
        if (!describedBy.isEmpty()) {
            marks +=
                QStringLiteral(" aria-describedby=\"%1\"").arg(describedBy.join(QLatin1Char(' ')));
        }
        QString label = W(field.label);
        // The field is matched by its column, not its label, and the "optional" word is appended
        // to its label.
        if (field.column == FieldOf(&EntryTexts::I_Rodne).column) {
            label += QLatin1Char(' ') + W(words_.optional);
        }
        // The "f-" prefix links label and input by id. The typed value is decoded from UTF-8 and
        // escaped, since it comes straight from the query.
        html_ +=
            QStringLiteral(
                "<div class=\"field\"><label for=\"f-%1\">%2</label><input id=\"f-%1\" "
                "name=\"%1\" %3 autocomplete=\"%4\" value=\"%5\"%6></div>\n")
                .arg(Latin1(field.column), Escaped(label), kind, QLatin1String(field.autocomplete),
                     Escaped(QString::fromUtf8(field.value->data(),
                                               static_cast<qsizetype>(field.value->size()))),
                     marks);
    }

    // Fields under one legend, the numbers of a date side by side, and the refusal of any of
    // them after the fields.
    void Group(const char* legend, const char* hint, const QString& hintId,
               const std::vector<Field>& fields, bool date) {
        // The hint paragraph is written only when a hint is given, and only then do the inputs
        // point at hintId.
        html_ += QStringLiteral("<fieldset>\n<legend>%1</legend>\n").arg(Escaped(W(legend)));
        if (hint != nullptr) {
            html_ += QStringLiteral("<p class=\"hint\" id=\"%1\">%2</p>\n")
                         .arg(hintId, Escaped(W(hint)));
        }
        if (date) {
            html_ += QStringLiteral("<div class=\"date\">\n");
        }
        for (const Field& field : fields) {
            Input(field, hint != nullptr ? hintId : QString());
            // Outside a date, each field's refusal follows it directly. Inside a date, refusals
            // come after the whole row so the inputs stay side by side.
            if (!date) {
                html_ += RefusalOf(field.column);
            }
        }
        if (date) {
            html_ += QStringLiteral("</div>\n");
            std::vector<std::string_view> shown;
            for (const Field& field : fields) {
                // Writes each refusal column only once. The partner's three fields share
                // "partner", so its box appears once; the birth-date fields each have their own
                // column, and RefusalOf returns text only for the one that matches.
                if (std::find(shown.begin(), shown.end(), field.refusal) == shown.end()) {
                    html_ += RefusalOf(field.refusal);
                    shown.push_back(field.refusal);
                }
            }
        }
        html_ += QStringLiteral("</fieldset>\n");
    }

    // The order of the groups sets which refused input gets focus: birth date, names, period, then
    // partner.
    void Form() {
        const EntryTexts& typed = content_.typed.fields;
        const PartnerTexts& partner = content_.typed.partner;
        // Builds a Field from a member pointer. The field's own column doubles as its refusal
        // column.
        const auto field = [](std::string EntryTexts::*text, const char* label,
                              const EntryTexts& texts, const char* autocomplete) {
            const RequestField& entry = FieldOf(text);
            return Field{entry.column, label,        &(texts.*text),
                         entry.digits, autocomplete, entry.column};
        };
        // The "new request" heading is used when an answer is shown above the form.
        html_ += QStringLiteral("<h2 id=\"form-heading\">%1</h2>\n")
                     .arg(Escaped(W(content_.month || content_.year ? words_.newRequest
                                                                    : words_.formHeading)));
        // The query error is shown above the form and tied to no field, so no input is marked
        // invalid for it.
        if (!content_.queryError.isEmpty()) {
            const QString& language = content_.queryErrorLanguage;
            html_ +=
                QStringLiteral(
                    "<div class=\"refusal\" id=\"%1\" role=\"alert\"><p%2>%3</p></div>\n")
                    .arg(QLatin1String(kRefusalId),
                         language.isEmpty() ? QString()
                                            : QStringLiteral(" lang=\"%1\"").arg(Escaped(language)),
                         Escaped(content_.queryError));
        }
        // A GET to "/" carries the values in the query, which brings the submission back to this
        // page.
        html_ +=
            QStringLiteral("<form method=\"get\" action=\"/\" aria-labelledby=\"form-heading\">\n");
        html_ += QStringLiteral("<fieldset>\n<legend>%1</legend>\n").arg(Escaped(W(words_.person)));
        Group(words_.birthDate, nullptr, {},
              {field(&EntryTexts::Input1, words_.day, typed, "bday-day"),
               field(&EntryTexts::Input2, words_.month, typed, "bday-month"),
               field(&EntryTexts::Input3, words_.year, typed, "bday-year")},
              true);
        // The name fields sit in the person fieldset but outside any Group, and each is followed
        // by its own refusal.
        for (const Field& name : {field(&EntryTexts::I_Meno, words_.name, typed, "name"),
                                  field(&EntryTexts::I_Rodne, words_.maiden, typed, "off")}) {
            Input(name, {});
            html_ += RefusalOf(name.column);
        }
        html_ += QStringLiteral("</fieldset>\n");
        Group(words_.period, words_.periodHint, QStringLiteral("period-hint"),
              {field(&EntryTexts::Obdobie1, words_.month, typed, "off"),
               field(&EntryTexts::Obdobie2, words_.year, typed, "off")},
              true);
        std::vector<Field> partnerFields;
        // Labels are given by position as day, month, year, and kPartnerFields is indexed against
        // them, so it must not have more than three entries.
        const char* names[] = {words_.day, words_.month, words_.year};
        for (std::size_t i = 0; i < kPartnerFields.size(); ++i) {
            const PartnerField& entry = kPartnerFields[i];
            partnerFields.push_back(
                {entry.column, names[i], &(partner.*entry.text), entry.digits, "off", "partner"});
        }
        Group(words_.partner, words_.partnerHint, QStringLiteral("partner-hint"), partnerFields,
              true);
        html_ += QStringLiteral("<button type=\"submit\">%1</button>\n</form>\n")
                     .arg(Escaped(W(words_.submit)));
    }

    const PageContent& content_;
    const PageWords& words_;
    PageLanguage language_;
    QString html_;
    // Set by the first refused input so later ones skip autofocus; it starts false for each page.
    bool focusGiven_ = false;
};

}  // namespace

QByteArray PageDocument(const PageContent& content, PageLanguage language) {
    return Document(content, language).Build();
}

}  // namespace bio
