#include "core/parse_input.h"

#include "core/day_counting.h"
#include "core/text_to_int.h"

namespace bio {

void ComposeRecord(CalcRecord& record, const EntryTexts& fields) {
    StagingBuffer staging;
    record.Clear();

    staging.StageDigits(fields.Input1 + "." + fields.Input2 + "." + fields.Input3);
    record.AppendCodes(staging.Codes());
    record.AppendText("# ");

    staging.StageText(fields.I_Meno);
    record.AppendCodes(staging.Codes());

    staging.StageText(fields.I_Rodne);
    record.AppendText("(sl.");
    record.AppendCodes(staging.Codes());

    record.AppendText(")");
    record.AppendText(" #\r\n|");
    record.MarkPeriodStart();

    staging.StageDigits(fields.Obdobie1 + "." + fields.Obdobie2);
    record.AppendCodes(staging.Codes());

    record.AppendText("# ");
    record.AppendText(" #");
}

namespace {

bool IsChartMonth(std::int32_t month) {
    return month >= 1 && month <= 12;
}

bool IsAcceptedPeriodMonth(std::int32_t month) {
    return IsChartMonth(month) || month == AllMonthsCode;
}

}  // namespace

RefusedRule FirstRefusedRule(const CalcState& state, std::string_view obdobie1Text) {
    switch (BirthDateFaultOf(BirthDateOf(state))) {
        case BirthDateFault::Month:
            return RefusedRule::BirthMonth;
        case BirthDateFault::Day:
            return RefusedRule::BirthDay;
        case BirthDateFault::None:
            break;
    }
    if (state.PeriodYear < state.BirthYear) {
        return RefusedRule::PeriodBeforeBirth;
    }
    if (!IsAcceptedPeriodMonth(TextToInt(obdobie1Text))) {
        return RefusedRule::PeriodMonth;
    }
    // The record keeps only the digits of the period-month text, so a pasted "$C" passes the
    // conversion as 12 but reads as month 0; a month that does not exist is refused as well.
    if (!IsAcceptedPeriodMonth(state.PeriodMonth)) {
        return RefusedRule::PeriodMonthDigits;
    }
    return RefusedRule::None;
}

void ParseInput(CalcRecord& record, std::string_view obdobie1Text, CalcState& state,
                MessageReporter& reporter) {
    state.InputValid = true;
    record.ReadPos = 0;

    state.BirthDay = record.ReadNumber();
    record.ReadChar();
    state.BirthMonth = record.ReadNumber();
    record.ReadChar();
    state.BirthYear = record.ReadNumber();
    // The period comes from the period fields alone: the reading passes over the names up to
    // the record's own "|", whatever characters the names hold (a "|" among them included).
    while (record.ReadPos < record.PeriodStart()) {
        record.ReadChar();
    }
    state.PeriodMonth = record.ReadNumber();
    record.ReadChar();
    state.PeriodYear = record.ReadNumber();

    if (FirstRefusedRule(state, obdobie1Text) != RefusedRule::None) {
        reporter.ShowMessage(kRejectionText, kRejectionCaption);
        state.InputValid = false;
    }
}

bool ReadRequest(const EntryTexts& fields, CalcState& state, MessageReporter& reporter) {
    CalcRecord record;
    ComposeRecord(record, fields);
    ParseInput(record, fields.Obdobie1, state, reporter);
    return state.InputValid;
}

}  // namespace bio
