#pragma once

#include <QImage>
#include <QLocale>
#include <QString>
#include <string>
#include <string_view>

#include "chart/assets/chart_template.h"
#include "chart/chart_renderer.h"
#include "core/parse_input.h"

namespace bio::test {

class SilentReporter : public MessageReporter {
  public:
    void ShowMessage(std::string_view, std::string_view) override {}
};

struct RenderedChart {
    CalcState state;
    QImage image;
};

// Reads the request as the window does and renders it on a fresh template copy, with today fixed
// and the C locale's short date format.
inline RenderedChart Render(const EntryTexts& fields, QDate today = QDate(2024, 6, 1),
                            const QLocale& locale = QLocale::c()) {
    RenderedChart chart;
    SilentReporter reporter;
    if (!ReadRequest(fields, chart.state, reporter)) {
        return chart;
    }
    chart.image = FreshChartImage();
    RenderChart(chart.state, chart.image,
                {QString::fromStdString(fields.I_Meno), QString::fromStdString(fields.I_Rodne),
                 today, locale});
    return chart;
}

}  // namespace bio::test
