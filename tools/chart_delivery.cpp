#include "tools/chart_delivery.h"

namespace bio {

namespace {

bool GoesToFile(const RowChart& chart) {
    return !chart.path.isEmpty() && chart.path != QLatin1String("-") && chart.descriptor < 0;
}

}  // namespace

void WriteChart(const RowChart& chart, ToolIo& io) {
    if (chart.path == QLatin1String("-")) {
        io.WriteOut(chart.bytes);
    } else if (chart.descriptor >= 0) {
        io.WriteTo(chart.descriptor, chart.path, chart.bytes);
    } else if (!chart.path.isEmpty()) {
        io.SaveFile(chart.path, chart.bytes);
    }
}

std::unique_ptr<PendingSave> BeginChart(const RowChart& chart, ToolIo& io) {
    if (GoesToFile(chart)) {
        return io.BeginSave(chart.path, chart.bytes);
    }
    WriteChart(chart, io);
    return nullptr;
}

}  // namespace bio
