#include "tools/render_program.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>

#include "chart/assets/chart_template.h"
#include "chart/font_config_preload.h"
#include "chart/window_font.h"
#include "output/encode_errors.h"
#include "tools/render_tool.h"
#include "tools/signal_exit.h"
#include "tools/tool_messages.h"

namespace {

// The descriptors Qt's start and fontconfig hold open at once, with a margin: with fewer, the
// platform plugin fails to load (and Qt blames the installation), or fontconfig cannot read its
// configuration and the chart is drawn in another font.
constexpr int kStartFiles = 4;

// The descriptors this process may still open, counted only where the limit is low (above it, a
// failed start is not theirs); -1 when it is not.
int FreeDescriptors(rlim_t& limit) {
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur > 1024) {
        return -1;
    }
    limit = files.rlim_cur;
    int free = 0;
    for (int fd = 0; std::cmp_less(fd, files.rlim_cur); ++fd) {
        free += fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    }
    return free;
}

QString TooFewFiles(rlim_t limit) {
    return QStringLiteral("too few files can be opened (ulimit -n is %1)").arg(limit);
}

// Qt's own notices (a missing XDG_RUNTIME_DIR, say) mean nothing to a script's user and would
// mix with the tool's messages; only its critical and fatal ones get through, but for those of
// the runtime folder, which the offscreen platform never uses.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: "))) {
        return;
    }
    if (type == QtFatalMsg) {
        // With too few descriptors the platform plugin cannot be loaded, and Qt would send the
        // user to reinstall the program; say what is short, as for memory.
        rlim_t limit = 0;
        if (const int free = FreeDescriptors(limit); free >= 0 && free < 2 * kStartFiles) {
            bio::ProcessIo().WriteErr("biorhythm-render: " + TooFewFiles(limit).toUtf8() + '\n');
            std::_Exit(bio::kExitFailed);
        }
    }
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        bio::ReportQtMessage(bio::ProcessIo(), message);
    }
    if (type == QtFatalMsg) {
        // A platform that cannot start (QT_QPA_PLATFORM naming none) is a failed run, not a
        // crash with a core dump.
        std::_Exit(bio::kExitFailed);
    }
}

// The folder Qt makes for itself in TMPDIR when XDG_RUNTIME_DIR names none it can use, although
// the offscreen platform keeps nothing there. Removed after Qt's start when that start made it,
// so that a run leaves nothing behind.
class RuntimeFolderCleanup {
  public:
    RuntimeFolderCleanup() {
        const struct passwd* user = getpwuid(geteuid());
        folder_ = QFile::encodeName(QDir::tempPath()) + "/runtime-" + (user ? user->pw_name : "");
        struct stat status;
        existed_ = lstat(folder_.constData(), &status) == 0;
    }
    ~RuntimeFolderCleanup() {
        if (!existed_) {
            rmdir(folder_.constData());  // only while empty, as Qt made it
        }
    }
    RuntimeFolderCleanup(const RuntimeFolderCleanup&) = delete;
    RuntimeFolderCleanup& operator=(const RuntimeFolderCleanup&) = delete;

  private:
    QByteArray folder_;
    bool existed_ = false;
};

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
    // Too few open files is said as such too, before Qt's start fails on it.
    rlim_t limit = 0;
    if (const int free = FreeDescriptors(limit); free >= 0 && free < kStartFiles) {
        bio::ReportError(io, {TooFewFiles(limit)});
        return bio::kExitFailed;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(QtMessages);
    FontConfigPreload fonts;  // after the signals are blocked: the thread inherits that
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::optional<RuntimeFolderCleanup> runtimeFolder(std::in_place);
    QGuiApplication app(qtArgc, qtArgv);
    runtimeFolder.reset();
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
