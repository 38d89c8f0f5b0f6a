#include "chart_request.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "parse_input.h"
#include "text_to_int.h"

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

void CheckDigits(const QString& value, const QString& name, int maxDigits) {
    const bool digitsOnly = std::all_of(value.begin(), value.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!digitsOnly || value.isEmpty() || value.size() > maxDigits) {
        const QString wanted = maxDigits == 2 ? QStringLiteral("1 or 2 digits")
                                              : QStringLiteral("1 to %1 digits").arg(maxDigits);
        throw FieldError(QStringLiteral("%1 wants %2, not '%3'").arg(name, wanted, value));
    }
}

// What the window's field shows once the focus leaves it: the number without leading zeros.
std::string Normalised(const QString& digits) {
    return std::to_string(TextToInt(digits.toStdString()));
}

QString RuleText(RefusedRule rule, const FieldNames& names) {
    switch (rule) {
        case RefusedRule::BirthMonth:
            return QStringLiteral("the birth month (%1) must be 1 to 12").arg(names.month);
        case RefusedRule::BirthDay:
            return QStringLiteral("the birth day (%1) must be 1 to 31").arg(names.day);
        case RefusedRule::PeriodBeforeBirth:
            return QStringLiteral("the period (%1/%2) lies before the birth (%3)")
                .arg(names.periodMonth, names.periodYear, names.year);
        case RefusedRule::PeriodMonth:
        case RefusedRule::PeriodMonthDigits:
            return QStringLiteral("the period month (%1) must be 1 to 12, or 99 for all twelve")
                .arg(names.periodMonth);
        case RefusedRule::None:
            break;
    }
    return {};
}

}  // namespace

FieldNames OptionNames() {
    return {QStringLiteral("--day"), QStringLiteral("--month"), QStringLiteral("--year"),
            QStringLiteral("--period-month"), QStringLiteral("--period-year")};
}

FieldNames ColumnNames() {
    return {QStringLiteral("day"), QStringLiteral("month"), QStringLiteral("year"),
            QStringLiteral("period_month"), QStringLiteral("period_year")};
}

void CheckRequestNumbers(const ChartRequest& request, const FieldNames& names) {
    CheckDigits(request.day, names.day, 2);
    CheckDigits(request.month, names.month, 2);
    CheckDigits(request.year, names.year, 4);
    CheckDigits(request.periodMonth, names.periodMonth, 2);
    CheckDigits(request.periodYear, names.periodYear, 4);
}

bool IsAllMonths(const QString& periodMonth) {
    return periodMonth.toInt() == AllMonthsCode;
}

RequestOutcome ReadChartRequest(const ChartRequest& request, const FieldNames& names) {
    CheckRequestNumbers(request, names);
    // The record keeps only ASCII digits, dots and "|" of the texts; the names go in as UTF-8.
    const EntryTexts fields{Normalised(request.day),
                            Normalised(request.month),
                            Normalised(request.year),
                            request.name.toUtf8().toStdString(),
                            request.maiden.toUtf8().toStdString(),
                            Normalised(request.periodMonth),
                            Normalised(request.periodYear)};
    RequestOutcome outcome;
    CalcState state;
    CollectingReporter reporter;
    try {
        if (ReadRequest(fields, state, reporter)) {
            outcome.accepted = state;
            return outcome;
        }
        outcome.refusal = reporter.lines;
        outcome.refusal << RuleText(FirstRefusedRule(state, fields.Obdobie1), names);
    } catch (const ConversionError& e) {
        // Checked digits always convert; kept so that no failure goes unexplained.
        outcome.refusal << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(e.what()),
                                                         names.periodMonth);
    }
    return outcome;
}

}  // namespace bio
