// Renders charts from the command line through the same steps as the window's "Prepocitaj":
// a fresh template copy, the request read and validated, then one chart per month.
#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <exception>
#include <string>

#include "chart_files.h"
#include "chart_json.h"
#include "chart_renderer.h"
#include "chart_template.h"
#include "parse_input.h"
#include "render_options.h"
#include "text_to_int.h"

namespace {

// The rejection box of the window becomes a line on stderr.
class StderrReporter : public bio::MessageReporter {
  public:
    void ShowMessage(std::string_view text, std::string_view) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    }
};

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

int Run(const bio::RenderOptions& options, bio::ChartFileFormat format) {
    // The record holds 8-bit texts and keeps only their ASCII digits, dots and '|'; UTF-8 lets
    // a conversion message quote the text as given. The header is written from the full texts.
    const bio::EntryTexts fields{
        options.day.toUtf8().toStdString(),       options.month.toUtf8().toStdString(),
        options.year.toUtf8().toStdString(),      options.name.toUtf8().toStdString(),
        options.maiden.toUtf8().toStdString(),    options.periodMonth.toUtf8().toStdString(),
        options.periodYear.toUtf8().toStdString()};
    bio::CalcState state;
    StderrReporter reporter;
    if (!bio::ReadRequest(fields, state, reporter)) {
        return kExitRefused;
    }

    // One reading of the date for the whole run, so all twelve months of 99 agree.
    const bio::RenderInputs inputs{options.name, options.maiden,
                                   options.today.value_or(QDate::currentDate()), QLocale::system()};
    const bool allMonths = state.PeriodMonth == bio::AllMonthsCode;
    const int first = allMonths ? 1 : state.PeriodMonth;
    const int last = allMonths ? 12 : state.PeriodMonth;
    for (int month = first; month <= last; ++month) {
        state.PeriodMonth = month;
        QImage chart = bio::FreshChartImage();
        bio::RenderChart(state, chart, inputs);
        if (options.json) {
            const QByteArray line =
                bio::ChartJsonLine(state, bio::DayOfLifeOn(state, inputs.today));
            std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
            std::fputc('\n', stdout);
        }
        if (!options.output.isEmpty()) {
            bio::WriteChartFile(
                chart, allMonths ? bio::MonthFileName(options.output, month) : options.output,
                format);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Usage errors are found before the GUI side starts, so they come back at once.
    QString error;
    const auto options = bio::ParseRenderOptions(ArgumentsOf(argc, argv), error);
    bio::ChartFileFormat format = bio::ChartFileFormat::Png;
    if (options && !options->output.isEmpty() && !bio::ChartFormatOf(options->output, format)) {
        error =
            QStringLiteral("the output file must end in .png or .jpg: '%1'").arg(options->output);
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "biorhythm-render: %s\n%s", error.toLocal8Bit().constData(),
                     bio::RenderUsage().toLocal8Bit().constData());
        return kExitUsage;
    }

    // Fonts need a GUI application; no display is needed for drawing into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    try {
        return Run(*options, format);
    } catch (const bio::ConversionError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "biorhythm-render: %s\n", e.what());
    }
    return kExitRefused;
}
