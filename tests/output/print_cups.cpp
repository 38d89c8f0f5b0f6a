#include "tests/output/print_cups.h"

#include <sys/prctl.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#ifndef PRINT_TEST_SOURCE_DIR
#error "PRINT_TEST_SOURCE_DIR must name the folder of the capturing backend"
#endif

namespace bio::test {

namespace {

// Debian's printer-driver-cups-pdf: the queues get that driver's device settings, while the job
// goes to the capturing backend as the PDF Qt made.
constexpr auto CupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr auto PassPdfFilter = "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"";
constexpr int ToolTimeoutMs = 30000;
constexpr int ReadyTimeoutMs = 10000;
constexpr int JobTimeoutMs = 60000;
constexpr int PollMs = 25;

bool WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

QStringList Lines(const QString& text) {
    return text.split('\n', Qt::SkipEmptyParts);
}

}  // namespace

PrivateCups::PrivateCups() {
    // Short, as the socket's path must fit a sockaddr_un.
    QByteArray folder = "/tmp/bio-cups-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        std::abort();
    }
    base_ = QString::fromLocal8Bit(folder);
    // Filters run as lp and must reach their programs and the spool below this folder.
    QFile::setPermissions(base_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                     QFile::ExeOther);
    QDir dir(base_);
    for (const char* sub : {"conf", "client", "spool", "spool/tmp", "cache", "state", "log", "ssl",
                            "bin/backend", "home", "jobs"}) {
        dir.mkpath(sub);
    }
    qputenv("CUPS_SERVER", QFile::encodeName(base_ + "/cups.sock"));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(base_ + "/client"));
    qputenv("HOME", QFile::encodeName(base_ + "/home"));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

PrivateCups::~PrivateCups() {
    Stop();
}

bool PrivateCups::Start(std::string* error) {
    const QString conf = base_ + "/conf";
    const QByteArray cupsdConf =
        "Listen " + QFile::encodeName(base_) +
        "/cups.sock\n"
        "LogLevel warn\n"
        "Browsing No\n"
        "BrowseLocalProtocols none\n"
        "WebInterface No\n"
        "PreserveJobHistory Yes\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n";
    const QByteArray b = QFile::encodeName(base_);
    const QByteArray filesConf =
        "ServerRoot " + b + "/conf\nRequestRoot " + b + "/spool\nTempDir " + b +
        "/spool/tmp\nCacheDir " + b + "/cache\nStateDir " + b + "/state\nServerBin " + b +
        "/bin\nServerKeychain " + b + "/ssl\nAccessLog " + b + "/log/access_log\nErrorLog " + b +
        "/log/error_log\nPageLog " + b + "/log/page_log\nPrintcap " + b +
        "/printcap\nUser lp\nGroup lp\nSystemGroup root\n";
    if (!WriteFile(conf + "/cupsd.conf", cupsdConf) ||
        !WriteFile(conf + "/cups-files.conf", filesConf)) {
        *error = "cannot write the configuration under " + base_.toStdString();
        return false;
    }

    // The system's helpers and filters, and a backend folder with only the capturing backend.
    for (const char* sub : {"filter", "daemon", "cgi-bin", "driver", "notifier", "monitor"}) {
        QFile::link(QStringLiteral("/usr/lib/cups/") + sub, base_ + "/bin/" + sub);
    }
    const QString backend = base_ + "/bin/backend/capture";
    if (!QFile::copy(QStringLiteral(PRINT_TEST_SOURCE_DIR "/print_capture_backend.sh"), backend) ||
        // Owner-only: cupsd then runs it as root, so it can write where the tests read.
        !QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = "cannot install the capturing backend";
        return false;
    }
    QFile ppd(QString::fromLatin1(CupsPdfPpd));
    if (!ppd.open(QIODevice::ReadOnly)) {
        *error = std::string("missing ") + CupsPdfPpd + " (Debian package printer-driver-cups-pdf)";
        return false;
    }
    QByteArray ppdText = ppd.readAll();
    ppdText.replace("*% cupsFilter:    \"application/vnd.cups-postscript 0 pstitleiconv\"",
                    PassPdfFilter);
    if (!ppdText.contains(PassPdfFilter) || !WriteFile(base_ + "/capture.ppd", ppdText)) {
        *error = "cannot derive the capturing PPD from " + std::string(CupsPdfPpd);
        return false;
    }

    cupsd_ = new QProcess;
    cupsd_->setStandardOutputFile(base_ + "/log/cupsd.out");
    cupsd_->setStandardErrorFile(base_ + "/log/cupsd.out");
    // No scheduler outlives a crashed test.
    cupsd_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    cupsd_->start(QStringLiteral("/usr/sbin/cupsd"),
                  {"-f", "-c", conf + "/cupsd.conf", "-s", conf + "/cups-files.conf"});
    if (!cupsd_->waitForStarted(ReadyTimeoutMs)) {
        *error = "cannot run /usr/sbin/cupsd (Debian package cups-daemon)";
        return false;
    }
    // lpstat -r exits with 0 either way; only its text tells.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QString out;
        Run("lpstat", {"-r"}, &out);
        if (out.contains("scheduler is running")) {
            return true;
        }
        if (cupsd_->state() == QProcess::NotRunning || clock.elapsed() > ReadyTimeoutMs) {
            QFile log(base_ + "/log/cupsd.out");
            log.open(QIODevice::ReadOnly);
            *error = "cupsd did not come up: " + log.readAll().toStdString();
            return false;
        }
        QThread::msleep(PollMs);
    }
}

void PrivateCups::Stop() {
    if (cupsd_ != nullptr) {
        cupsd_->terminate();
        if (!cupsd_->waitForFinished(ToolTimeoutMs)) {
            cupsd_->kill();
            cupsd_->waitForFinished(ToolTimeoutMs);
        }
        delete cupsd_;
        cupsd_ = nullptr;
    }
    if (!base_.isEmpty()) {
        QDir(base_).removeRecursively();
        base_.clear();
    }
}

int PrivateCups::Run(const QString& program, const QStringList& args, QString* out, QString* err) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (out != nullptr) {
        *out = QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    if (err != nullptr) {
        *err = QString::fromLocal8Bit(process.readAllStandardError());
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void PrivateCups::Require(const QString& program, const QStringList& args) {
    QString err;
    ASSERT_EQ(Run(program, args, nullptr, &err), 0)
        << program.toStdString() << ' ' << args.join(' ').toStdString() << ": "
        << err.toStdString();
}

void PrivateCups::Reset() {
    QString names;
    Run("lpstat", {"-e"}, &names);
    for (const QString& name : Lines(names)) {
        RemoveQueue(name.trimmed());
    }
    QDir(base_ + "/jobs").removeRecursively();
    QDir(base_).mkpath("jobs");
    QFile::remove(base_ + "/home/.cups/lpoptions");
}

void PrivateCups::AddQueue(const QString& name, const QString& orientationDefault) {
    const QString jobs = base_ + "/jobs/" + name;
    QDir().mkpath(jobs);
    QStringList args{"-p", name, "-E", "-v", "capture:" + jobs, "-P", base_ + "/capture.ppd"};
    if (!orientationDefault.isEmpty()) {
        args << "-o"
             << "orientation-requested-default=" + orientationDefault;
    }
    Require("lpadmin", args);
}

void PrivateCups::RemoveQueue(const QString& name) {
    Require("lpadmin", {"-x", name});
}

void PrivateCups::SetDefault(const QString& name) {
    Require("lpadmin", {"-d", name});
}

void PrivateCups::SetUserDefault(const QString& name) {
    QDir(base_ + "/home").mkpath(".cups");
    ASSERT_TRUE(WriteFile(base_ + "/home/.cups/lpoptions", "Default " + name.toUtf8() + "\n"));
}

bool PrivateCups::WaitUntilIdle() {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QString pending;
        if (Run("lpstat", {"-W", "not-completed", "-o"}, &pending) == 0 &&
            pending.trimmed().isEmpty()) {
            return true;
        }
        if (clock.elapsed() > JobTimeoutMs) {
            return false;
        }
        QThread::msleep(PollMs);
    }
}

QStringList PrivateCups::CompletedJobs() {
    QString out;
    Run("lpstat", {"-W", "completed", "-o"}, &out);
    return Lines(out);
}

QStringList PrivateCups::AllJobs() {
    QString out;
    Run("lpstat", {"-W", "all", "-o"}, &out);
    return Lines(out);
}

std::vector<CapturedJob> PrivateCups::Captured(const QString& queue) {
    std::vector<CapturedJob> jobs;
    const QDir dir(base_ + "/jobs/" + queue);
    for (const QFileInfo& pdf : dir.entryInfoList({"job-*.pdf"}, QDir::Files, QDir::Name)) {
        CapturedJob job;
        job.id = pdf.completeBaseName().mid(4).toInt();
        job.pdfPath = pdf.filePath();
        const QString stem = dir.filePath(pdf.completeBaseName());
        QFile title(stem + ".title");
        if (title.open(QIODevice::ReadOnly)) {
            job.title = QString::fromUtf8(title.readAll());
        }
        QFile options(stem + ".options");
        if (options.open(QIODevice::ReadOnly)) {
            job.options = QString::fromUtf8(options.readAll());
        }
        jobs.push_back(job);
    }
    return jobs;
}

}  // namespace bio::test
