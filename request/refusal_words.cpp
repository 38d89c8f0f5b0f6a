#include "request/refusal_words.h"

#include "core/request_fields.h"

namespace bio {

namespace {

QString NameOf(std::string EntryTexts::*text) {
    const std::string_view name = FieldOf(text).accessibleName;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

QString RefusedRuleText(RefusedRule rule) {
    switch (rule) {
        case RefusedRule::BirthMonth:
            return QStringLiteral("Pole %1 musi byt 1 az 12").arg(NameOf(&EntryTexts::Input2));
        case RefusedRule::BirthDay:
            return QStringLiteral("Pole %1 musi byt 1 az 31").arg(NameOf(&EntryTexts::Input1));
        case RefusedRule::PeriodBeforeBirth:
            return QStringLiteral(
                       "Obdobie je pred narodenim: pole %1 nesmie byt mensie ako pole %2")
                .arg(NameOf(&EntryTexts::Obdobie2), NameOf(&EntryTexts::Input3));
        case RefusedRule::PeriodMonth:
        case RefusedRule::PeriodMonthDigits:
            return QStringLiteral(
                       "Pole %1 musi byt 1 az 12, alebo 99 pre vsetkych dvanast mesiacov")
                .arg(NameOf(&EntryTexts::Obdobie1));
        case RefusedRule::None:
            break;
    }
    return {};
}

QString NotANumberText(const QString& fieldName) {
    return QStringLiteral("Pole %1 musi byt cele cislo").arg(fieldName);
}

}  // namespace bio
