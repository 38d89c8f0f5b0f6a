#include "tools/row_road.h"

#include <QDate>
#include <QLocale>
#include <utility>

#include "tools/chart_delivery.h"
#include "tools/tool_messages.h"

namespace bio {

RowSettings RowSettingsOf(const OutputSettings& output) {
    RowSettings settings;
    settings.format = output.format.value_or(ChartFileFormat::Png);
    settings.json = output.json;
    settings.today = output.today.value_or(QDate::currentDate());
    settings.locale = QLocale::system();
    settings.pdfCreated = output.pdfCreated;
    return settings;
}

RowResult WriteRow(RenderedRow drawn, ToolIo& io) {
    RowResult result;
    for (RowChart& chart : drawn.charts) {
        try {
            WriteChart(chart, io);
        } catch (...) {
            result.failures.push_back(CaughtFailure());
            return result;
        }
        result.json += chart.json;
        ++result.charts;
        chart.bytes = {};
    }
    if (drawn.failure) {
        result.failures.push_back(std::move(*drawn.failure));
    }
    return result;
}

RowReport::RowReport(ToolIo& io, BatchProgress* progress) : io_(io), progress_(progress) {}

void RowReport::Report(std::optional<int> row, const RowResult& result) {
    if (!result.failures.empty()) {
        anyFailed_ = true;
        if (progress_ != nullptr) {
            progress_->Clear();
        }
        if (row) {
            ReportRowFailures(io_, *row, result.failures);
        } else {
            for (const Failure& failure : result.failures) {
                ReportFailure(io_, failure);
            }
        }
    }
    if (result.json.isEmpty() || outputLost_) {
        return;
    }
    try {
        if (progress_ != nullptr) {
            progress_->ClearBeforeOutput();
        }
        io_.WriteOut(result.json);
    } catch (...) {
        outputLost_ = true;
        if (progress_ != nullptr) {
            progress_->Clear();
        }
        ReportFailure(io_, CaughtFailure());
    }
}

}  // namespace bio
