/*
 * Checks the chart fields with ReadChartRequest, then the partner texts with PartnerBirthOf, and
 * returns a RowRequest or the reasons for refusal.
 */
#include "request/row_check.h"

#include <utility>

namespace bio {

CheckedRow CheckRow(const EntryTexts& fields, const PartnerTexts& partner, FieldNaming naming) {
    CheckedRow result;
    try {
        RequestOutcome outcome = ReadChartRequest(fields, naming);
        if (!outcome.accepted) {
            // Each reason becomes its own Failure, and the partner is not checked then.
            for (const QString& reason : outcome.refusal) {
                result.refusal.push_back({reason});
            }
            return result;
        }
        RowRequest request;
        try {
            request.partner = PartnerBirthOf(partner, naming);
        } catch (const FieldError& e) {
            result.refusal.push_back({QString::fromUtf8(e.what())});
            return result;
        }
        request.state = *outcome.accepted;
        request.name = FieldText(fields.I_Meno);
        request.maiden = FieldText(fields.I_Rodne);
        result.accepted = std::move(request);
    } catch (...) {
        // Anything else thrown also ends up as a refusal, never as an exception.
        result.refusal.push_back(CaughtFailure());
    }
    return result;
}

}  // namespace bio
