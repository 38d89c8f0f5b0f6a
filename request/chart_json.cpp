#include "request/chart_json.h"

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

QJsonObject CriticalDaysJson(const CriticalDays& days,
                             const std::function<QJsonValue(std::int32_t)>& label) {
    const auto list = [&label](const std::vector<std::int32_t>& numbers) {
        QJsonArray array;
        for (const std::int32_t day : numbers) {
            array.append(label(day));
        }
        return array;
    };
    return QJsonObject{
        {QStringLiteral("physical"), list(days.physical)},
        {QStringLiteral("emotional"), list(days.emotional)},
        {QStringLiteral("intellectual"), list(days.intellectual)},
        {QStringLiteral("double"), list(days.doubled)},
        {QStringLiteral("triple"), list(days.triple)},
    };
}

QJsonObject CompatibilityJson(const Compatibility& compatibility) {
    return QJsonObject{
        {QStringLiteral("physical"), compatibility.physical},
        {QStringLiteral("emotional"), compatibility.emotional},
        {QStringLiteral("intellectual"), compatibility.intellectual},
        {QStringLiteral("overall"), compatibility.overall},
    };
}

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
        {QStringLiteral("critical_days"),
         CriticalDaysJson(CriticalDaysOf({phases[0], phases[1], phases[2]}, state.DaysInMonth),
                          [](std::int32_t day) { return QJsonValue(day); })},
    };
}

QByteArray JsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace bio
