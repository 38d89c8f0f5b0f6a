/*
 * Turns the partner's three birth-date texts, taken from options or from a batch row, into a
 * BirthDate. PartnerTextsOf copies the option values into a PartnerTexts through each field's
 * member pointer. PartnerBirthOf then checks them: all empty means no partner, some empty is
 * refused, then come the digits and the date's range. PartnerOfOptions also refuses an option
 * given empty and turns each FieldError into a UsageError.
 */
#include "request/partner_birth.h"

#include <QStringList>

#include "request/usage_error.h"

namespace bio {

QString PartnerFieldName(const PartnerField& field, FieldNaming naming) {
    // One field has two spellings, its option and its batch column, and only the option spelling
    // gets "--" below.
    const std::string_view name = naming == FieldNaming::Options ? field.option : field.column;
    const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return naming == FieldNaming::Options ? QStringLiteral("--") + text : text;
}

std::optional<BirthDate> PartnerBirthOf(const PartnerTexts& texts, FieldNaming naming) {
    QStringList missing;
    for (const PartnerField& field : kPartnerFields) {
        // texts.*field.text is the day, month or year string that the field's member pointer
        // selects.
        if ((texts.*field.text).empty()) {
            missing << PartnerFieldName(field, naming);
        }
    }
    // If only the year is given, `missing` holds the day and the month, so the message ends
    // "--partner-day and --partner-month are missing".
    if (missing.size() == static_cast<qsizetype>(kPartnerFields.size())) {
        return std::nullopt;
    }
    if (!missing.isEmpty()) {
        throw FieldError(
            QStringLiteral("the partner's birth date needs %1, %2 and %3: %4 %5 missing")
                .arg(PartnerFieldName(kPartnerFields[0], naming),
                     PartnerFieldName(kPartnerFields[1], naming),
                     PartnerFieldName(kPartnerFields[2], naming),
                     missing.join(QLatin1String(" and ")),
                     missing.size() > 1 ? QStringLiteral("are") : QStringLiteral("is")));
    }
    for (const PartnerField& field : kPartnerFields) {
        CheckDigits(texts.*field.text, PartnerFieldName(field, naming), field.digits);
    }
    // std::stoi runs only after every text has passed CheckDigits against its field's digit count.
    const BirthDate birth{std::stoi(texts.day), std::stoi(texts.month), std::stoi(texts.year)};
    // Each fault names its field in the caller's naming: "--partner-month" from options,
    // "partner_month" from a batch row.
    switch (BirthDateFaultOf(birth)) {
        case BirthDateFault::Month:
            throw FieldError(QStringLiteral("the partner's birth month (%1) must be 1 to 12")
                                 .arg(PartnerFieldName(kPartnerFields[1], naming)));
        case BirthDateFault::Day:
            throw FieldError(QStringLiteral("the partner's birth day (%1) must be 1 to 31")
                                 .arg(PartnerFieldName(kPartnerFields[0], naming)));
        case BirthDateFault::None:
            break;
    }
    return birth;
}

namespace {

QString OptionOf(const PartnerField& field) {
    return QString::fromLatin1(field.option.data(), static_cast<qsizetype>(field.option.size()));
}

}  // namespace

PartnerTexts PartnerTextsOf(const CommandLine& line) {
    PartnerTexts texts;
    for (const PartnerField& field : kPartnerFields) {
        texts.*field.text = line.Value(OptionOf(field)).toUtf8().toStdString();
    }
    return texts;
}

std::optional<BirthDate> PartnerOfOptions(const CommandLine& line) {
    try {
        const PartnerTexts texts = PartnerTextsOf(line);
        for (const PartnerField& field : kPartnerFields) {
            // Only options present on the line are checked here; absent ones stay empty and count
            // as not given.
            if (line.Has(OptionOf(field))) {
                // Given but empty is no number either, not "no partner".
                CheckDigits(texts.*field.text, PartnerFieldName(field, FieldNaming::Options),
                            field.digits);
            }
        }
        return PartnerBirthOf(texts, FieldNaming::Options);
    } catch (const FieldError& e) {
        // The message is kept, and only its type changes to the one option parsing throws.
        throw UsageError(QString::fromUtf8(e.what()));
    }
}

}  // namespace bio
