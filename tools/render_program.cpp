#include "tools/render_program.h"

#include <QGuiApplication>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "chart/assets/chart_template.h"
#include "chart/font_config_preload.h"
#include "chart/window_font.h"
#include "output/encode_errors.h"
#include "tools/render_tool.h"
#include "tools/signal_exit.h"
#include "tools/tool_messages.h"

namespace {

// Qt's own notices (a missing XDG_RUNTIME_DIR, say) mean nothing to a script's user and would
// mix with the tool's messages; only its critical and fatal ones get through.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        bio::ReportQtMessage(bio::ProcessIo(), message);
    }
    if (type == QtFatalMsg) {
        // A platform that cannot start (QT_QPA_PLATFORM naming none) is a failed run, not a
        // crash with a core dump.
        std::_Exit(bio::kExitFailed);
    }
}

}  // namespace

namespace bio {

namespace {

// What Qt's start and the font check take at most, with a margin (found under ulimit -v).
constexpr std::size_t kStartHeadroom = std::size_t{20} << 20;

}  // namespace

int RenderProgram(int argc, char** argv, ToolIo& io) {
    // A reader that goes away, or a file size limit, is a failed write (exit 1), not a silent
    // death that leaves a temporary file behind.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any thread starts, so that every thread blocks them; after the ignored ones, which
    // stay ignored.
    bio::EndOnSignalsCleanly();

    const std::optional<QStringList> arguments = bio::DecodeArguments(argc, argv, io);
    if (!arguments) {
        return bio::kExitUsage;
    }
    // Usage errors, help and version come back before the GUI side starts.
    const int answered = bio::AnswerWithoutRunning(*arguments, io);
    if (answered >= 0) {
        return answered;
    }

    // Fonts need a GUI application; no display is needed for drawing into images. Qt sees the
    // program's name only: a field value such as "-platform" is never one of Qt's options.
    // Qt's start, its font database and the font check allocate where a failure cannot be
    // caught (it ends the process, or leaves a half-made platform that Qt blames on its plugin):
    // they begin only with room for them, and too little memory is said as such.
    if (!HasMemoryHeadroom(kStartHeadroom)) {
        bio::ReportFailure(io, bio::OutOfMemory());
        return bio::kExitFailed;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(QtMessages);
    FontConfigPreload fonts;  // after the signals are blocked: the thread inherits that
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    // Fontconfig's thread most often still loads here: the chart's raster is made meanwhile, so
    // that mapping its memory (a page fault a page, slow in a virtual machine) is off the chart's
    // time.
    QImage raster = BlankChartRaster();
    fonts.Ready();
    if (const QString problem = bio::WindowFontProblem(); !problem.isEmpty()) {
        bio::ReportError(io, {QStringLiteral("warning: ") + problem});
    }
    return bio::RunRenderTool(*arguments, io, std::move(raster));
}

}  // namespace bio
