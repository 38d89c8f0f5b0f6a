#include "tools/partner_birth.h"

#include <QStringList>

#include "tools/usage_error.h"

namespace bio {

QString PartnerFieldName(const PartnerField& field, FieldNaming naming) {
    const std::string_view name = naming == FieldNaming::Options ? field.option : field.column;
    const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return naming == FieldNaming::Options ? QStringLiteral("--") + text : text;
}

std::optional<BirthDate> PartnerBirthOf(const PartnerTexts& texts, FieldNaming naming) {
    QStringList given;
    QStringList missing;
    for (const PartnerField& field : kPartnerFields) {
        (texts.*field.text).empty() ? missing << PartnerFieldName(field, naming)
                                    : given << PartnerFieldName(field, naming);
    }
    if (given.isEmpty()) {
        return std::nullopt;
    }
    if (!missing.isEmpty()) {
        throw FieldError(
            QStringLiteral("%1 goes with %2: the partner's birth date needs all "
                           "three")
                .arg(given.join(QLatin1String(", ")), missing.join(QLatin1String(", "))));
    }
    for (const PartnerField& field : kPartnerFields) {
        CheckDigits(texts.*field.text, PartnerFieldName(field, naming), field.digits);
    }
    const BirthDate birth{std::stoi(texts.day), std::stoi(texts.month), std::stoi(texts.year)};
    if (birth.month < 1 || birth.month > 12) {
        throw FieldError(QStringLiteral("the partner's birth month (%1) must be 1 to 12")
                             .arg(PartnerFieldName(kPartnerFields[1], naming)));
    }
    if (birth.day < 1 || birth.day > 31) {
        throw FieldError(QStringLiteral("the partner's birth day (%1) must be 1 to 31")
                             .arg(PartnerFieldName(kPartnerFields[0], naming)));
    }
    return birth;
}

std::optional<BirthDate> PartnerOfOptions(const CommandLine& line) {
    PartnerTexts texts;
    for (const PartnerField& field : kPartnerFields) {
        texts.*field.text =
            line.Value(PartnerFieldName(field, FieldNaming::Options).mid(2)).toUtf8().toStdString();
        if (texts.*field.text == std::string() &&
            line.Has(PartnerFieldName(field, FieldNaming::Options).mid(2))) {
            throw UsageError(QStringLiteral("%1 wants a number, not ''")
                                 .arg(PartnerFieldName(field, FieldNaming::Options)));
        }
    }
    try {
        return PartnerBirthOf(texts, FieldNaming::Options);
    } catch (const FieldError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
}

}  // namespace bio
