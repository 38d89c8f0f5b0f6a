#include "chart_target.h"

namespace bio {

void WriteChart(const RowChart& chart, ToolIo& io) {
    if (chart.path == QLatin1String("-")) {
        io.WriteOut(chart.bytes);
    } else if (chart.descriptor >= 0) {
        io.WriteTo(chart.descriptor, chart.path, chart.bytes);
    } else if (!chart.path.isEmpty()) {
        io.SaveFile(chart.path, chart.bytes);
    }
}

}  // namespace bio
