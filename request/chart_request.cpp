#include "request/chart_request.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/parse_input.h"
#include "core/text_to_int.h"

namespace bio {

namespace {

// The window's refusal box, kept for the caller to print.
class CollectingReporter final : public MessageReporter {
  public:
    void ShowMessage(std::string_view text, std::string_view) override {
        lines << QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    QStringList lines;
};

// What the window's field shows once the focus leaves it: the number without leading zeros.
std::string Normalised(const std::string& digits) {
    return std::to_string(TextToInt(digits));
}

QString RuleText(RefusedRule rule, FieldNaming naming) {
    const auto name = [naming](std::string EntryTexts::*text) {
        return FieldName(FieldOf(text), naming);
    };
    switch (rule) {
        case RefusedRule::BirthMonth:
            return QStringLiteral("the birth month (%1) must be 1 to 12")
                .arg(name(&EntryTexts::Input2));
        case RefusedRule::BirthDay:
            return QStringLiteral("the birth day (%1) must be 1 to 31")
                .arg(name(&EntryTexts::Input1));
        case RefusedRule::PeriodBeforeBirth:
            return QStringLiteral("the period (%1/%2) lies before the birth (%3)")
                .arg(name(&EntryTexts::Obdobie1), name(&EntryTexts::Obdobie2),
                     name(&EntryTexts::Input3));
        case RefusedRule::PeriodMonth:
        case RefusedRule::PeriodMonthDigits:
            return QStringLiteral("the period month (%1) must be 1 to 12, or 99 for all twelve")
                .arg(name(&EntryTexts::Obdobie1));
        case RefusedRule::None:
            break;
    }
    return {};
}

}  // namespace

bool IsDigits(const std::string& value, int maxDigits) {
    return !value.empty() && !std::cmp_greater(value.size(), maxDigits) &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void CheckDigits(const std::string& value, const QString& name, int maxDigits) {
    if (!IsDigits(value, maxDigits)) {
        const QString wanted = maxDigits == 2 ? QStringLiteral("1 or 2 digits")
                                              : QStringLiteral("1 to %1 digits").arg(maxDigits);
        throw FieldError(
            QStringLiteral("%1 wants %2, not '%3'").arg(name, wanted, FieldText(value)));
    }
}

QString FieldName(const RequestField& field, FieldNaming naming) {
    const std::string_view name = naming == FieldNaming::Options ? field.option : field.column;
    const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    return naming == FieldNaming::Options ? QStringLiteral("--") + text : text;
}

QString FieldText(const std::string& text) {
    return DecodedUtf8(QByteArray::fromStdString(text));
}

void CheckRequestNumbers(const EntryTexts& request, FieldNaming naming) {
    for (const RequestField& field : kRequestFields) {
        // The name is made only for the message.
        if (field.digits > 0 && !IsDigits(request.*field.text, field.digits)) {
            CheckDigits(request.*field.text, FieldName(field, naming), field.digits);
        }
    }
}

const RequestField& FieldOfRule(RefusedRule rule) {
    switch (rule) {
        case RefusedRule::BirthMonth:
            return FieldOf(&EntryTexts::Input2);
        case RefusedRule::PeriodBeforeBirth:
            return FieldOf(&EntryTexts::Obdobie2);
        case RefusedRule::PeriodMonth:
        case RefusedRule::PeriodMonthDigits:
            return FieldOf(&EntryTexts::Obdobie1);
        case RefusedRule::BirthDay:
        case RefusedRule::None:
            break;
    }
    return FieldOf(&EntryTexts::Input1);
}

bool IsAllMonths(const std::string& periodMonth) {
    const std::size_t first = periodMonth.find_first_not_of('0');
    return first != std::string::npos &&
           periodMonth.compare(first, std::string::npos, std::to_string(AllMonthsCode)) == 0;
}

RequestOutcome ReadChartRequest(const EntryTexts& request, FieldNaming naming) {
    CheckRequestNumbers(request, naming);
    // The record keeps only ASCII digits, dots and "|" of the texts; the names go in as UTF-8.
    EntryTexts fields = request;
    for (const RequestField& field : kRequestFields) {
        if (field.digits > 0) {
            fields.*field.text = Normalised(request.*field.text);
        }
    }
    RequestOutcome outcome;
    CalcState state;
    CollectingReporter reporter;
    try {
        if (ReadRequest(fields, state, reporter)) {
            outcome.accepted = state;
            return outcome;
        }
        outcome.refusal = reporter.lines;
        outcome.rule = FirstRefusedRule(state, fields.Obdobie1);
        outcome.refusal << RuleText(outcome.rule, naming);
    } catch (const ConversionError& e) {
        // Checked digits always convert; kept so that no failure goes unexplained.
        outcome.rule = RefusedRule::PeriodMonth;
        outcome.refusal << QStringLiteral("%1 (%2)").arg(
            QString::fromUtf8(e.what()), FieldName(FieldOf(&EntryTexts::Obdobie1), naming));
    }
    return outcome;
}

}  // namespace bio
