#pragma once

#include <QString>

#include "core/parse_input.h"

namespace bio {

// The rule a refused request failed, in words for a screen reader: which field, by the name a
// screen reader gives it, and what it must hold. The refusal box itself names no field.
QString RefusedRuleText(RefusedRule rule);

}  // namespace bio
