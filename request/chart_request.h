#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/calc_state.h"
#include "core/entry_texts.h"
#include "core/parse_input.h"
#include "core/request_fields.h"
#include "request/terminal_text.h"

namespace bio {

// How the messages name the fields: options on the command line, columns in a batch.
enum class FieldNaming { Options, Columns };

// "--day" or "day".
QString FieldName(const RequestField& field, FieldNaming naming);

// The text of a field as messages quote it and the chart draws it: UTF-8, with bytes that are
// not kept as DecodedUtf8 keeps them.
QString FieldText(const std::string& text);

// A numeric field that no entry field of the window could hold.
class FieldError : public EscapedError {
  public:
    using EscapedError::EscapedError;
};

// Whether `value` is 1 to `maxDigits` ASCII digits.
bool IsDigits(const std::string& value, int maxDigits);

// `value` must be 1 to `maxDigits` ASCII digits; throws FieldError naming `name` and quoting it.
void CheckDigits(const std::string& value, const QString& name, int maxDigits);

// Each numeric field must be 1 to its entry field's length of ASCII digits (2 for day, month and
// period month, 4 for the years); leading zeros are fine. Throws FieldError naming the field and
// quoting the value.
void CheckRequestNumbers(const EntryTexts& request, FieldNaming naming);

// Whether a checked period-month text asks for all twelve months.
bool IsAllMonths(const std::string& periodMonth);

struct RequestOutcome {
    std::optional<CalcState> accepted;
    QStringList refusal;                   // the lines that say why, when not accepted
    RefusedRule rule = RefusedRule::None;  // the rule that refused it
};

// The field a refused rule is about: the one the window's refusal names first.
const RequestField& FieldOfRule(RefusedRule rule);

// Normalises the checked numbers as the window does when a field loses the focus, then reads and
// validates the request as "Prepocitaj" does.
RequestOutcome ReadChartRequest(const EntryTexts& request, FieldNaming naming);

}  // namespace bio
