#pragma once

#include <optional>
#include <vector>

#include "core/entry_texts.h"
#include "request/chart_request.h"
#include "request/failure.h"
#include "request/partner_birth.h"
#include "request/render_row.h"

namespace bio {

// A request read from its fields: accepted, with no target yet, or why it is refused.
struct CheckedRow {
    std::optional<RowRequest> accepted;
    std::vector<Failure> refusal;  // one line a reason, when not accepted
};

// The first step of every request, whoever brings it (a single run's options, a batch file's
// row): its seven texts read and checked as "Prepocitaj" reads them, then the partner's birth
// date, if any. Nothing is thrown: what goes wrong is the refusal.
CheckedRow CheckRow(const EntryTexts& fields, const PartnerTexts& partner, FieldNaming naming);

}  // namespace bio
