// Arbitrary field texts through reading the request and rendering every chart it asks for, as
// the window does; names of any length and content reach the header.
#include "tests/fuzz/fuzz_support.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>

#include "chart/assets/chart_template.h"
#include "chart/chart_renderer.h"
#include "core/parse_input.h"
#include "core/text_to_int.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Fonts need a GUI application; it lives for the whole run.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bio::EntryTexts fields = bio::fuzz::SplitFields(data, size);
    std::optional<bio::CalcState> accepted = bio::fuzz::AcceptedRequest(fields);
    if (!accepted) {
        return 0;
    }
    bio::CalcState& state = *accepted;
    static const QImage pristine = bio::ChartTemplate().copy();
    // One name as UTF-8 (surrogate pairs and all), the other byte for byte.
    const bio::RenderInputs inputs{QString::fromUtf8(fields.I_Meno),
                                   QString::fromLatin1(fields.I_Rodne), QDate(2024, 6, 1),
                                   QLocale::c()};
    const bool allMonths = state.PeriodMonth == bio::AllMonthsCode;
    const std::int32_t first = allMonths ? 1 : state.PeriodMonth;
    const std::int32_t last = allMonths ? 12 : state.PeriodMonth;
    for (std::int32_t month = first; month <= last; ++month) {
        state.PeriodMonth = month;
        QImage chart = bio::FreshChartImage();
        bio::RenderChart(state, chart, inputs);
        bio::fuzz::Check(chart.size() == QSize(640, 480) && chart.format() == QImage::Format_RGB32);
        if (month >= 1 && month <= 12) {
            bio::fuzz::Check(state.DaysInMonth >= 28 && state.DaysInMonth <= 31);
        }
    }
    bio::fuzz::Check(bio::ChartTemplate() == pristine);
    return 0;
}
