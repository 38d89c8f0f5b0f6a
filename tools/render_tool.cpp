#include "tools/render_tool.h"

#include <QFile>
#include <utility>

#include "output/files/file_writer.h"
#include "output/jpeg/template_jpeg.h"
#include "request/chart_json.h"
#include "request/chart_months.h"
#include "request/row_check.h"
#include "request/terminal_text.h"
#include "request/usage_error.h"
#include "tools/batch/batch_run.h"
#include "tools/chart_delivery.h"
#include "tools/render_options.h"
#include "tools/row_road.h"

namespace bio {

namespace {

// A batch of one row, with no row number.
int RunSingle(const SingleRun& single, ToolIo& io, QImage raster) {
    RowReport report(io);
    const auto refuse = [&report](std::vector<Failure> reasons) {
        RowResult refused;
        refused.failures = std::move(reasons);
        report.Report(std::nullopt, refused);
        return kExitFailed;
    };
    CheckedRow checked = CheckRow(single.request, single.partner, FieldNaming::Options);
    if (!checked.accepted) {
        return refuse(std::move(checked.refusal));
    }
    RowRequest& request = *checked.accepted;
    request.path = single.output.output;
    request.descriptor = single.outputDescriptor;
    if (!request.path.isEmpty() && request.descriptor < 0) {
        if (QString shared = MonthsSharingAFile(ChartPaths(request.state, request.path));
            !shared.isEmpty()) {
            return refuse({{std::move(shared)}});
        }
    }
    RenderContext context;
    if (!raster.isNull()) {
        context.raster = std::move(raster);
        context.drawn = {context.raster.rect()};  // none of it is the template's yet
    }
    report.Report(std::nullopt,
                  WriteRow(RenderRow(request, RowSettingsOf(single.output), context), io));
    return report.AnyFailed() || report.OutputLost() ? kExitFailed : kExitOk;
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
QString JpegRouteLine() {
    return ChartJpegRouteInUse() == ChartJpegRoute::kTemplateBlocks
               ? QStringLiteral(
                     "JPEG files after the first are made from the template's blocks "
                     "(checked against the direct encode)")
               : QStringLiteral(
                     "JPEG files are encoded whole: the template's blocks did not "
                     "give the direct encode's bytes here");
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
            io.WriteOut(JsonLine(SpanJson(*span)));
            return kExitOk;
        }
        const auto* batch = std::get_if<BatchRun>(&options);
        if ((batch != nullptr ? batch->output : std::get<SingleRun>(options).output).verbose) {
            ReportError(io, {JpegRouteLine()});
        }
        if (batch != nullptr) {
            raster = QImage();
        }
        const int status = batch != nullptr
                               ? RunBatch(*batch, io)
                               : RunSingle(std::get<SingleRun>(options), io, std::move(raster));
        return status;
    });
}

}  // namespace bio
