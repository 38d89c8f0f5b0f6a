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

}  // namespace bio
