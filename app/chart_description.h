#pragma once

#include <QString>

#include "calc_state.h"
#include "chart_renderer.h"

namespace bio {

// The chart in words, for screen readers.
struct ChartText {
    QString name;         // whose chart and which month
    QString description;  // the header and, day by day, the three values of the table
};

// The text alternative of the chart that RenderChart has just drawn from `state` and `inputs`:
// it reads the month name, the days and the phases RenderChart left in `state`, and the same
// date of processing, so that words and picture agree.
ChartText DescribeChart(const CalcState& state, const RenderInputs& inputs);

// The description of a button next to the chart named `chartName`: that name, then what the
// button does; without a chart only what it does.
QString ChartButtonDescription(const QString& chartName, const QString& action);

}  // namespace bio
