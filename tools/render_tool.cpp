#include "tools/render_tool.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <utility>

#include "output/files/file_writer.h"
#include "output/jpeg/template_jpeg.h"
#include "request/chart_json.h"
#include "request/chart_months.h"
#include "request/chart_request.h"
#include "request/ics_calendar.h"
#include "request/terminal_text.h"
#include "request/usage_error.h"
#include "tools/batch/batch_run.h"
#include "tools/chart_delivery.h"
#include "tools/render_options.h"

namespace bio {

namespace {

int RunSingle(const SingleRun& single, ToolIo& io, QImage raster) {
    RequestOutcome outcome = ReadChartRequest(single.request, FieldNaming::Options);
    if (!outcome.accepted) {
        ReportError(io, outcome.refusal);
        return kExitFailed;
    }
    const OutputSettings& output = single.output;
    if (!output.output.isEmpty() && single.outputDescriptor < 0) {
        if (const QString shared = MonthsSharingAFile(ChartPaths(*outcome.accepted, output.output));
            !shared.isEmpty()) {
            ReportError(io, {shared});
            return kExitFailed;
        }
    }
    // One reading of the date for the whole run, so all twelve months of 99 agree.
    const RowSettings settings{output.format.value_or(ChartFileFormat::Png), output.json,
                               output.today.value_or(QDate::currentDate()), QLocale::system(),
                               output.pdfCreated};
    const RowRequest request{*outcome.accepted,
                             FieldText(single.request.I_Meno),
                             FieldText(single.request.I_Rodne),
                             output.output,
                             single.outputDescriptor,
                             std::nullopt,
                             nullptr,
                             single.partner};
    RenderContext context;
    if (!raster.isNull()) {
        context.raster = std::move(raster);
        context.drawn = {context.raster.rect()};  // none of it is the template's yet
    }
    const RenderedRow drawn = RenderRow(request, settings, context);
    // Each chart is written whether or not its JSON line can be, and the line follows its file.
    bool jsonLost = false;
    for (const RowChart& chart : drawn.charts) {
        try {
            WriteChart(chart, io);
        } catch (...) {
            ReportFailure(io, CaughtFailure());
            return kExitFailed;
        }
        if (chart.json.isEmpty() || jsonLost) {
            continue;
        }
        try {
            io.WriteOut(chart.json);
        } catch (const std::runtime_error&) {
            jsonLost = true;
            ReportFailure(io, CaughtFailure());
        }
    }
    if (drawn.failure) {
        ReportFailure(io, *drawn.failure);
        return kExitFailed;
    }
    return jsonLost ? kExitFailed : kExitOk;
}

void ReportUsage(ToolIo& io, const QString& problem) {
    ReportError(io, {problem});
    io.WriteErr("Try 'biorhythm-render --help'.\n");
}

// Runs `work`, turning what it throws into the message and exit status of the tool.
template <typename Work>
int Guarded(ToolIo& io, const Work& work) {
    try {
        return work();
    } catch (const UsageError& e) {
        ReportUsage(io, QString::fromUtf8(e.what()));
        return kExitUsage;
    } catch (...) {
        ReportFailure(io, CaughtFailure());
        return kExitFailed;
    }
}

}  // namespace

std::optional<QStringList> DecodeArguments(int argc, const char* const* argv, ToolIo& io) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QFile::decodeName(bytes);
        if (QFile::encodeName(text) != bytes) {
            ReportUsage(io, QStringLiteral("the argument '%1' is not text in the locale's "
                                           "encoding; file names and names must be")
                                .arg(EscapedForTerminal(DecodedUtf8(bytes))));
            return std::nullopt;
        }
        arguments << text;
    }
    return arguments;
}

namespace {

// Which way this process makes JPEG files, decided by the encoder's check at first use.
QByteArray JpegRouteLine() {
    return ChartJpegRouteInUse() == ChartJpegRoute::kTemplateBlocks
               ? QByteArrayLiteral(
                     "biorhythm-render: JPEG files after the first are made from the "
                     "template's blocks (checked against the direct encode)\n")
               : QByteArrayLiteral(
                     "biorhythm-render: JPEG files are encoded whole: the "
                     "template's blocks did not give the direct encode's bytes "
                     "here\n");
}

}  // namespace

int AnswerWithoutRunning(const QStringList& arguments, ToolIo& io) {
    return Guarded(io, [&] {
        const RenderOptions options = ParseRenderOptions(arguments);
        const Answer* answer = std::get_if<Answer>(&options);
        if (answer == nullptr) {
            return -1;
        }
        io.WriteOut(*answer == Answer::Help
                        ? RenderHelp().toUtf8()
                        : QByteArrayLiteral("biorhythm-render " BIORHYTHM_VERSION "\n"));
        return kExitOk;
    });
}

int RunRenderTool(const QStringList& arguments, ToolIo& io, QImage raster) {
    const int answered = AnswerWithoutRunning(arguments, io);
    if (answered >= 0) {
        return answered;
    }
    return Guarded(io, [&] {
        const RenderOptions options = ParseRenderOptions(arguments);
        if (const auto* span = std::get_if<SpanRun>(&options)) {
            io.WriteOut(
                span->ics
                    ? IcsCalendar(*span, {QStringLiteral("biorhythm-render " BIORHYTHM_VERSION),
                                          span->stamp.value_or(QDateTime::currentDateTimeUtc())})
                    : JsonLine(SpanJson(*span)));
            return kExitOk;
        }
        const auto* batch = std::get_if<BatchRun>(&options);
        if ((batch != nullptr ? batch->output : std::get<SingleRun>(options).output).verbose) {
            io.WriteErr(JpegRouteLine());
        }
        if (batch != nullptr) {
            raster = QImage();
        }
        const int status = batch != nullptr
                               ? RunBatch(*batch, io)
                               : RunSingle(std::get<SingleRun>(options), io, std::move(raster));
        io.SyncFiles();
        return status;
    });
}

}  // namespace bio
