#pragma once

#include <QString>
#include <QStringList>

#include "chart/chart_renderer.h"
#include "core/calc_state.h"

class QWidget;

namespace bio {

class PushButton;

// What screen readers get from the window, in one place: the accessible interfaces of its own
// controls, the names and descriptions of the controls and the chart in words.

// Installs the interfaces of the window, the chart views and the entry fields. Once at the
// program's start, before any of them is looked up; Qt keeps each factory once and forgets them
// with the application object.
void InstallAccessibility();

// Names and describes the controls of `window` by their object names, the entry fields as the
// request fields' table names them.
void NameForScreenReaders(QWidget& window);

// Gives the buttons of chart mode the name of the chart shown, or none for an empty name; all
// but `described`, which has been given it already.
void DescribeChartButtons(QWidget& window, const QString& chartName,
                          const QWidget* described = nullptr);

// Gives `button`, one of chart mode's buttons, the name of the chart shown.
void DescribeChartButton(QWidget& button, const QString& chartName);

// The chart in words.
struct ChartText {
    QString name;         // whose chart and which month
    QString description;  // the header and, day by day, the three values of the table
    QStringList lines;    // the description's sentences, one by one
};

// The text alternative of the chart that RenderChart has just drawn from `state` and `inputs`:
// it reads the month name, the days and the phases RenderChart left in `state`, and the same
// date of processing, so that words and picture agree.
ChartText DescribeChart(const CalcState& state, const RenderInputs& inputs);

// The description of a button next to the chart named `chartName`: that name, then what the
// button does; without a chart only what it does.
QString ChartButtonDescription(const QString& chartName, const QString& action);

// Introduces `control`, just shown, to screen readers as a new object. Qt reports a shown
// control as "showing" but not as "visible", and a screen reader that met it hidden keeps it
// "not visible" (Orca then left the chart out of flat review until it was restarted); a new
// object is asked for its state afresh.
void AnnounceShown(QWidget& control);

// Has screen readers speak the control that keeps the focus, `focused`, once more, after what it
// says about itself has changed. Nothing happens when `focused` does not have the focus.
void AnnounceFocusAgain(QWidget& focused);

// The window's description introduces it when it first opens. Once a box or a dialog has taken
// the focus it is dropped: screen readers read a window's description whenever it is active
// again, and a closed box would bring the whole introduction back.
void EndWindowIntroduction(QWidget& window);

// Has screen readers hear, with the button "Uloz" as the focus comes back to it, that the chart
// was saved to `path`, until the focus leaves it; a cancelled dialog says nothing of a save.
void TellSaved(PushButton& button, const QString& path);

}  // namespace bio
