#include "chart_printer.h"

namespace bio {

// Placeholder until printing lands.
QRect ChartPrintRect(int, int) { return {}; }
void PrintChart(const QImage&) {}

}  // namespace bio
