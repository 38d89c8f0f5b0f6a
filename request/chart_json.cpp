#include "request/chart_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "chart/chart_geometry.h"
#include "core/cycle_table.h"
#include "core/month_names.h"
#include "core/month_values.h"

namespace bio {

namespace {

template <typename Numbers>
QJsonArray ArrayOf(const Numbers& numbers) {
    QJsonArray array;
    for (const std::int32_t number : numbers) {
        array.append(number);
    }
    return array;
}

QString KeyOf(const CycleEntry& cycle) {
    return QString::fromLatin1(cycle.jsonKey.data(), static_cast<qsizetype>(cycle.jsonKey.size()));
}

}  // namespace

QJsonArray CycleLists(const std::array<std::vector<std::int32_t>, kCycleCount>& lists) {
    QJsonArray array;
    for (const std::vector<std::int32_t>& list : lists) {
        array.append(ArrayOf(list));
    }
    return array;
}

QJsonObject CriticalDaysJson(const CriticalDays& days,
                             const std::function<QJsonValue(std::int32_t)>& label) {
    const auto list = [&label](const std::vector<std::int32_t>& numbers) {
        QJsonArray array;
        for (const std::int32_t day : numbers) {
            array.append(label(day));
        }
        return array;
    };
    QJsonObject object{
        {QStringLiteral("double"), list(days.doubled)},
        {QStringLiteral("triple"), list(days.triple)},
    };
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        object.insert(KeyOf(kCycles[cycle]), list(days.cycles[cycle]));
    }
    return object;
}

QJsonObject CompatibilityJson(const Compatibility& compatibility) {
    QJsonObject object{{QStringLiteral("overall"), compatibility.overall}};
    for (std::size_t cycle = 0; cycle < kCycleCount; ++cycle) {
        object.insert(KeyOf(kCycles[cycle]), compatibility.cycles[cycle]);
    }
    return object;
}

QJsonObject ChartJson(const BirthDate& birth, std::int32_t month, std::int32_t year,
                      std::int64_t dayOfLife) {
    const MonthValues values = MonthValuesOf(birth, month, year, kChartCurveScale);
    const std::string_view name = MonthNameOf(month);
    return QJsonObject{
        {QStringLiteral("period_month"), month},
        {QStringLiteral("period_year"), year},
        {QStringLiteral("month_name"),
         QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))},
        {QStringLiteral("day_number"), static_cast<qint64>(values.days.dayNumber)},
        {QStringLiteral("days_in_month"), values.days.daysInMonth},
        {QStringLiteral("phases"), ArrayOf(values.days.phases)},
        {QStringLiteral("day_of_life"), static_cast<qint64>(dayOfLife)},
        {QStringLiteral("values"), CycleLists(values.values)},
        {QStringLiteral("points"), CycleLists(values.points)},
        {QStringLiteral("critical_days"),
         CriticalDaysJson(values.critical, [](std::int32_t day) { return QJsonValue(day); })},
    };
}

QByteArray JsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace bio
