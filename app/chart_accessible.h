#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace bio {

// A chart view as screen readers get it: a graphic named and described by its text alternative,
// with one child line for each sentence of the chart's header and each day of its table. Each
// line has its own place on the screen, a strip of the chart from top to bottom, so that Orca's
// flat review steps through them line by line and speaks one of them alone.
QAccessibleInterface* ChartViewInterface(const QString& className, QObject* object);

}  // namespace bio
