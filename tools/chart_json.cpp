#include "chart_json.h"

#include <string>
#include <vector>

#include "cycle_values.h"

namespace bio {

namespace {

std::string List(const std::vector<std::int32_t>& numbers) {
    std::string text = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(numbers[i]);
    }
    return text + "]";
}

// Month names are plain ASCII letters; anything else is escaped all the same.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (code < 0x20 || code >= 0x80) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

QByteArray ChartJsonLine(const CalcState& state, std::int64_t dayOfLife) {
    const std::int32_t phases[] = {state.PhasePhysical, state.PhaseEmotional,
                                   state.PhaseIntellectual};
    const std::int32_t periods[] = {kPhysicalPeriod, kEmotionalPeriod, kIntellectualPeriod};
    std::string values = "[";
    std::string points = "[";
    for (int cycle = 0; cycle < 3; ++cycle) {
        const char* comma = cycle == 0 ? "" : ",";
        values += comma + List(ValueRowOf(phases[cycle], periods[cycle], state.DaysInMonth));
        points += comma + List(CurvePointsOf(phases[cycle], periods[cycle], state.DaysInMonth,
                                             state.CurveMidY, state.CurveUnit));
    }
    values += "]";
    points += "]";
    const std::string line = "{\"period_month\":" + std::to_string(state.PeriodMonth) +
                             ",\"period_year\":" + std::to_string(state.PeriodYear) +
                             ",\"month_name\":" + Quoted(state.MonthName) +
                             ",\"day_number\":" + std::to_string(state.DayNumber) +
                             ",\"days_in_month\":" + std::to_string(state.DaysInMonth) +
                             ",\"phases\":" + List({phases[0], phases[1], phases[2]}) +
                             ",\"day_of_life\":" + std::to_string(dayOfLife) +
                             ",\"values\":" + values + ",\"points\":" + points + "}";
    return QByteArray::fromStdString(line);
}

}  // namespace bio
