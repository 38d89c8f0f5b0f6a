#include "chart_renderer.h"

namespace bio {

QDate SystemClock::Today() const { return QDate::currentDate(); }

// Placeholder until the renderer lands.
void RenderChart(CalcState&, QImage&, const RenderInputs&) {}

}  // namespace bio
