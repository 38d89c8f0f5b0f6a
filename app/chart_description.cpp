#include "chart_description.h"

#include <QStringList>
#include <vector>

#include "cycle_values.h"

namespace bio {

namespace {

QString MonthText(const CalcState& state) {
    return (QString::fromStdString(state.MonthName) + QLatin1Char(' ') +
            QString::number(state.PeriodYear))
        .trimmed();
}

// The name line of the chart's header: the name, then the maiden name in brackets.
QString NameLine(const RenderInputs& inputs) {
    QString line = inputs.meno.trimmed();
    const QString maiden = inputs.rodne.trimmed();
    if (!maiden.isEmpty()) {
        line += (line.isEmpty() ? QStringLiteral("(") : QStringLiteral(" (")) + maiden +
                QLatin1Char(')');
    }
    return line;
}

QString Sentence(const QString& label, const QString& value) {
    return label + QStringLiteral(": ") + value + QLatin1Char('.');
}

}  // namespace

ChartText DescribeChart(const CalcState& state, const RenderInputs& inputs) {
    const QString person = inputs.meno.trimmed();
    const QString month = MonthText(state);
    ChartText text;
    text.name = QStringLiteral("Biorytmus: ") +
                (person.isEmpty() ? month : person + QStringLiteral(", ") + month);

    QStringList sentences;
    const QString nameLine = NameLine(inputs);
    if (!nameLine.isEmpty()) {
        sentences << nameLine + QLatin1Char('.');
    }
    sentences << Sentence(QStringLiteral("Datum narodenia"), QStringLiteral("%1.%2.%3")
                                                                 .arg(state.BirthDay)
                                                                 .arg(state.BirthMonth)
                                                                 .arg(state.BirthYear))
              << Sentence(QStringLiteral("Datum spracovania"),
                          inputs.locale.toString(inputs.today, QLocale::ShortFormat))
              << Sentence(QStringLiteral("Mesiac"), month)
              << Sentence(QStringLiteral("Pocet prezitych dni"),
                          QString::number(DayOfLifeOn(state, inputs.today)));

    const std::vector<std::int32_t> physical =
        ValueRowOf(state.PhasePhysical, kPhysicalPeriod, state.DaysInMonth);
    const std::vector<std::int32_t> emotional =
        ValueRowOf(state.PhaseEmotional, kEmotionalPeriod, state.DaysInMonth);
    const std::vector<std::int32_t> intellectual =
        ValueRowOf(state.PhaseIntellectual, kIntellectualPeriod, state.DaysInMonth);
    for (std::size_t k = 0; k < physical.size(); ++k) {
        sentences << QStringLiteral("Den %1: fyzicky %2, emocionalny %3, intelektualny %4.")
                         .arg(k + 1)
                         .arg(physical[k])
                         .arg(emotional[k])
                         .arg(intellectual[k]);
    }
    text.description = sentences.join(QLatin1Char(' '));
    return text;
}

QString ChartButtonDescription(const QString& chartName, const QString& action) {
    return chartName.isEmpty() ? action : chartName + QStringLiteral(". ") + action;
}

}  // namespace bio
