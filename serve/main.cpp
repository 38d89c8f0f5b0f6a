#include <sys/resource.h>

#include <QGuiApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/font_config_preload.h"
#include "chart/window_font.h"
#include "output/jpeg/template_jpeg.h"
#include "serve/access_log.h"
#include "serve/chart_endpoint.h"
#include "serve/drawer_pool.h"
#include "serve/metrics.h"
#include "serve/serve_options.h"
#include "serve/server.h"
#include "serve/service_routes.h"

namespace {

// Qt's own notices mean nothing to the service's reader; its critical ones are passed on.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        bio::WriteAccessLog("biorhythm-serve: " + message.toStdString() + "\n");
    }
}

// A chart of each format drawn once on every drawer before the service says it is ready: the
// glyphs and the encoders' tables are made then, not in the first requests.
void WarmDrawer(bio::RenderContext& context) {
    const char* query = "day=1&month=1&year=2000&name=Aa+Bb&period_month=1&period_year=2026";
    for (const bio::ChartAnswer answer :
         {bio::ChartAnswer::Png, bio::ChartAnswer::Jpeg, bio::ChartAnswer::Pdf}) {
        const auto checked = bio::CheckChartQuery(query, answer, QDate(2026, 1, 1));
        if (const auto* chart = std::get_if<bio::CheckedChart>(&checked)) {
            bio::DrawChart(*chart, context);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so that every thread blocks them and the main thread
    // alone takes them, with sigwait. A client that goes away is a failed write, not a signal.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A descriptor a connection: the soft limit (often 1,024) goes up to what the hard one allows.
    if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    bio::ServeOptions options;
    try {
        const auto parsed = bio::ParseServeOptions(std::vector<std::string>(argv, argv + argc));
        if (const auto* answer = std::get_if<bio::ServeAnswer>(&parsed)) {
            std::fputs(*answer == bio::ServeAnswer::Help ? bio::ServeHelp().c_str()
                                                         : "biorhythm-serve " BIORHYTHM_VERSION
                                                           "\n",
                       stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
        }
        options = std::get<bio::ServeOptions>(parsed);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "biorhythm-serve: %s\nTry 'biorhythm-serve --help'.\n", e.what());
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(QtMessages);
    bio::FontConfigPreload fonts;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    fonts.Ready();
    if (const QString problem = bio::WindowFontProblem(); !problem.isEmpty()) {
        bio::WriteAccessLog("biorhythm-serve: warning: " + problem.toStdString() + "\n");
    }
    // The JPEG route is chosen by a check at its first use: done here, before the service says
    // it is ready, rather than in its first request.
    bio::ChartJpegRouteInUse();

    const std::size_t jobs = options.jobs > 0 ? options.jobs : bio::UsableProcessors();
    bio::Metrics metrics;
    try {
        // Room for a short burst beside what is drawn; past it a request is refused at once.
        bio::DrawerPool drawers(jobs, jobs * 64, std::chrono::milliseconds(80), WarmDrawer);
        bio::ServeShared shared{nullptr, metrics, drawers, bio::HttpLimits{}};
        shared.limits.maxConnections = options.maxConnections;
        const bio::Routes routes = bio::ServiceRoutes(metrics, shared.ready);
        shared.routes = &routes;
        std::string problem;
        const int status = bio::Serve(options, shared, problem);
        if (status != 0) {
            std::fprintf(stderr, "biorhythm-serve: %s\n", problem.c_str());
        }
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "biorhythm-serve: %s\n", e.what());
        return 1;
    }
}
