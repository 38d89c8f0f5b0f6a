#pragma once

#include <QString>

#include "core/parse_input.h"

namespace bio {

// The rule a refused request failed, in the window's words: which field, by the name a screen
// reader gives it, and what it must hold. The refusal box itself names no field, so a screen
// reader hears these with it; the page shows them beside the field.
QString RefusedRuleText(RefusedRule rule);

// What a screen reader hears when the field it calls `fieldName` holds no whole number.
QString NotANumberText(const QString& fieldName);

// Why a key typed into a numeric field did nothing: not a digit, a paste (Ctrl+V), a field that
// holds `digits` already.
QString OnlyDigitsText(const QString& fieldName);
QString PasteRefusedText(const QString& fieldName);
QString FieldFullText(const QString& fieldName, int digits);

// Why a month step did nothing: the year's first month shown (`previous`) or its last.
QString MonthStepRefusedText(bool previous);

}  // namespace bio
