/*
 * Builds the window's refusal texts for a screen reader. Each field is named by its accessibleName
 * from the field table through FieldOf, not by a name written into the text.
 */
#include "request/refusal_words.h"

#include "core/request_fields.h"

namespace bio {

namespace {

// accessibleName is a string_view and is read as Latin-1.
QString NameOf(std::string EntryTexts::*text) {
    const std::string_view name = FieldOf(text).accessibleName;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

// Each rule names its own field: the birth month names Input2, the birth day names Input1, and a
// period before birth names both Obdobie2 and Input3.
QString RefusedRuleText(RefusedRule rule) {
    switch (rule) {
        case RefusedRule::BirthMonth:
            return QStringLiteral("Pole %1 musi byt 1 az 12").arg(NameOf(&EntryTexts::Input2));
        case RefusedRule::BirthDay:
            return QStringLiteral("Pole %1 musi byt 1 az 31").arg(NameOf(&EntryTexts::Input1));
        case RefusedRule::PeriodBeforeBirth:
            return QStringLiteral(
                       "Obdobie je pred narodenim, pole %1 nesmie byt mensie ako pole %2")
                .arg(NameOf(&EntryTexts::Obdobie2), NameOf(&EntryTexts::Input3));
        // Both period-month rules give the same text, which also offers 99 for all twelve months.
        case RefusedRule::PeriodMonth:
        case RefusedRule::PeriodMonthDigits:
            return QStringLiteral(
                       "Pole %1 musi byt 1 az 12, alebo 99 pre vsetkych dvanast mesiacov")
                .arg(NameOf(&EntryTexts::Obdobie1));
        // None, and any value the switch does not list, gives an empty string.
        case RefusedRule::None:
            break;
    }
    return {};
}

QString NotANumberText(const QString& fieldName) {
    return QStringLiteral("Pole %1 musi byt cele cislo").arg(fieldName);
}

QString OnlyDigitsText(const QString& fieldName) {
    return QStringLiteral("Pole %1 berie len cislice").arg(fieldName);
}

QString PasteRefusedText(const QString& fieldName) {
    return QStringLiteral("Pole %1 berie len cislice pisane na klavesnici, nic sa nevlozilo")
        .arg(fieldName);
}

QString FieldFullText(const QString& fieldName, int digits) {
    // The first .arg fills %1 with the name and the second fills %2 with the count, so a digits
    // value of 4 reads "najviac 4 cislice".
    return QStringLiteral("Pole %1 je plne, ma najviac %2 cislice").arg(fieldName).arg(digits);
}

// `previous` true means the step back from January was refused; false means the step forward from
// December.
QString MonthStepRefusedText(bool previous) {
    return previous
               ? QStringLiteral("Uz je zobrazeny januar, predchadzajuci mesiac v tomto roku nie je")
               : QStringLiteral("Uz je zobrazeny december, nasledujuci mesiac v tomto roku nie je");
}

}  // namespace bio
