#include "tools/chart_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "core/cycle_values.h"

namespace bio {

namespace {

QJsonArray ArrayOf(const std::vector<std::int32_t>& numbers) {
    QJsonArray array;
    for (const std::int32_t number : numbers) {
        array.append(number);
    }
    return array;
}

}  // namespace

QJsonObject ChartJson(const CalcState& state, std::int64_t dayOfLife) {
    const std::int32_t phases[] = {state.PhasePhysical, state.PhaseEmotional,
                                   state.PhaseIntellectual};
    const std::int32_t periods[] = {kPhysicalPeriod, kEmotionalPeriod, kIntellectualPeriod};
    QJsonArray values;
    QJsonArray points;
    for (int cycle = 0; cycle < 3; ++cycle) {
        // The same rows and points the renderer draws.
        values.append(ArrayOf(ValueRowOf(phases[cycle], periods[cycle], state.DaysInMonth)));
        points.append(ArrayOf(CurvePointsOf(phases[cycle], periods[cycle], state.DaysInMonth,
                                            state.CurveMidY, state.CurveUnit)));
    }
    return QJsonObject{
        {QStringLiteral("period_month"), state.PeriodMonth},
        {QStringLiteral("period_year"), state.PeriodYear},
        {QStringLiteral("month_name"), QString::fromStdString(state.MonthName)},
        {QStringLiteral("day_number"), static_cast<qint64>(state.DayNumber)},
        {QStringLiteral("days_in_month"), state.DaysInMonth},
        {QStringLiteral("phases"), ArrayOf({phases[0], phases[1], phases[2]})},
        {QStringLiteral("day_of_life"), static_cast<qint64>(dayOfLife)},
        {QStringLiteral("values"), values},
        {QStringLiteral("points"), points},
    };
}

QByteArray JsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace bio
