// biorhythm-render under resource limits and signals, through the real process: a file size
// limit, too few threads, too little memory, too few open files, and signals at any moment of a
// batch or a single run.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "tests/support/under_asan.h"
#include "tests/tools/chart_batch_fixture.h"
#include "tests/tools/tool_run.h"

namespace {

using bio::test::kHeader;
using bio::test::kRow;
using bio::test::Request;
using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ShellRequest;
using bio::test::ToolRun;

class ToolLimits : public bio::test::ChartBatchTest {
  protected:
    // The batch of in.csv into c{n}.png in two threads, as started from a shell: every signal
    // as it is by default, whatever the test runner ignores or blocks.
    void StartBatch(QProcess& process) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir_.path());
        process.setChildProcessModifier([] {
            for (const int taken : {SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGHUP}) {
                ::signal(taken, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
        });
        process.start(
            QStringLiteral(BIORHYTHM_RENDER_TOOL),
            {"--batch", "in.csv", "--today", "2024-06-01", "-o", "c{n}.png", "--jobs", "2"});
    }
};

// A limit below the chart's size is a failed write with its message and exit 1, never death by
// SIGXFSZ, and no temporary file stays.
TEST_F(ToolLimits, FileSizeLimitIsAFailedWrite) {
    WriteRows(3);
    const struct {
        const char* command;
        const char* message;
    } cases[] = {
        {"\"$TOOL\" %1 -o c.png", "biorhythm-render: Cannot write file c.png: File too large\n"},
        {"\"$TOOL\" --batch in.csv --today 2024-06-01 -o c{n}.png --jobs 2",
         "biorhythm-render: row 1: Cannot write file c1.png: File too large\n"},
        {"\"$TOOL\" %1 --format png -o - >c.png",
         "biorhythm-render: Cannot write standard output: File too large\n"},
    };
    for (const auto& c : cases) {
        QString command = QString::fromLatin1(c.command);
        command.replace(QLatin1String("%1"), ShellRequest());
        const ToolRun run = RunShell(QStringLiteral("ulimit -f 4; ") + command, dir_.path());
        EXPECT_EQ(run.exitCode, 1) << c.command << "\n" << run.err.constData();
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.constData();
        EXPECT_EQ(TempFiles(), QStringList()) << c.command;
        QFile::remove(Path("c.png"));
    }
}

// Run as an unprivileged user, whose thread count a limit can cap (root is exempt). The tool is
// copied into the test's folder, which that user may enter whatever the folders above the build
// tree let them do.
ToolRun RunAsNobody(const QString& limits, const QString& command, const QString& folder) {
    return RunShell(QStringLiteral("chmod 777 . && cp \"$TOOL\" nobodys-tool && chmod 755 "
                                   "nobodys-tool && exec setpriv --reuid=65534 --regid=65534 "
                                   "--clear-groups bash -c '%1; exec ./nobodys-tool %2'")
                        .arg(limits, command),
                    folder);
}

bool CanChangeUser() {
    return geteuid() == 0 && QFile::exists(QStringLiteral("/usr/bin/setpriv"));
}

constexpr bool kUnderAsan =
#ifdef BIORHYTHM_UNDER_ASAN
    true;
#else
    false;
#endif

// Threads that cannot start: the batch goes on with those that did, or on its own thread, and
// says so; every chart is still the same.
TEST_F(ToolLimits, ThreadsThatCannotStartAreDoneWithout) {
    if (!CanChangeUser() || kUnderAsan) {
        GTEST_SKIP() << "needs root and setpriv to run as an unprivileged user, and no sanitizer";
    }
    WriteRows(12);
    for (const int processes : {1, 2, 4}) {
        const ToolRun run =
            RunAsNobody(QStringLiteral("ulimit -u %1").arg(processes),
                        "--batch in.csv --today 2024-06-01 -o c{n}.png --jobs 8", dir_.path());
        EXPECT_EQ(run.exitCode, 0) << processes << ": " << run.err.constData();
        EXPECT_TRUE(run.err.contains("threads could be started")) << run.err.constData();
        EXPECT_EQ(QDir(dir_.path()).entryList({"c*.png"}, QDir::Files).size(), 12);
        ExpectWholeCharts();
        EXPECT_EQ(TempFiles(), QStringList());
        RemoveCharts();
    }
}

// Too little memory for many threads: rows fail with a message, or the batch goes on with fewer
// threads; it never aborts or crashes, and what it writes is whole.
TEST_F(ToolLimits, TooLittleMemoryNeverAbortsTheBatch) {
    if (kUnderAsan) {
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit a memory limit";
    }
    WriteRows(40);
    // The larger limits let some threads start and not others, where memory runs out among them.
    for (const int kilobytes : {100000, 150000, 300000, 600000, 900000, 1500000}) {
        const ToolRun run = RunShell(QStringLiteral("ulimit -v %1; \"$TOOL\" --batch in.csv "
                                                    "--today 2024-06-01 -o c{n}.png --jobs 64")
                                         .arg(kilobytes),
                                     dir_.path());
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1)
            << kilobytes << " KiB: exit " << run.exitCode << "\n"
            << run.err.constData();
        EXPECT_FALSE(run.err.contains("terminate")) << run.err.constData();
        ExpectWholeCharts();
        EXPECT_EQ(TempFiles(), QStringList());
    }
}

// Limits of address space about what Qt's start, the template and each encoder take: a run
// either works or says "out of memory" (exit 1), never aborts, crashes or blames Qt's platform or
// the fonts; what it writes is whole.
TEST_F(ToolLimits, TooLittleMemoryForOneChartIsSaid) {
    if (kUnderAsan) {
        GTEST_SKIP() << "the sanitizer's shadow memory does not fit a memory limit";
    }
    WriteRows(12);
    const QString request = ShellRequest() + QStringLiteral(" -o c.");
    for (const QString& command :
         {request + "png", request + "pdf", request + "jpg",
          QStringLiteral("--batch in.csv --today 2024-06-01 -o c{n}.pdf --jobs 1"),
          QStringLiteral("--batch in.csv --today 2024-06-01 -o c{n}.png")}) {
        for (int kilobytes = 74000; kilobytes <= 130000; kilobytes += 4000) {
            const ToolRun run = RunShell(
                QStringLiteral("ulimit -v %1; exec \"$TOOL\" %2").arg(kilobytes).arg(command),
                dir_.path());
            const QString where = QStringLiteral("%1 KiB: %2").arg(kilobytes).arg(command);
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1)
                << where.toStdString() << ": exit " << run.exitCode << "\n"
                << run.err.constData();
            if (run.exitCode == 1) {
                EXPECT_TRUE(run.err.toLower().contains("out of memory"))
                    << where.toStdString() << "\n"
                    << run.err.constData();
            }
            for (const char* wrong : {"terminate", "platform", "font"}) {
                EXPECT_FALSE(run.err.contains(wrong)) << where.toStdString() << "\n"
                                                      << run.err.constData();
            }
            if (command.contains(QLatin1String("png"))) {
                ExpectWholeCharts();
            }
            EXPECT_EQ(TempFiles(), QStringList());
            RemoveCharts();
        }
    }
}

// A low limit of open files: a group commit keeps its files open until they are flushed, so its
// groups shrink to fit, and every chart is still written.
TEST_F(ToolLimits, FewOpenFilesStillWriteEveryChart) {
    WriteRows(150);
    const ToolRun run = RunShell(QStringLiteral("ulimit -n 40; \"$TOOL\" --batch in.csv "
                                                "--today 2024-06-01 -o c{n}.png --jobs 2"),
                                 dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(QDir(dir_.path()).entryList({"c*.png"}, QDir::Files).size(), 150);
    ExpectWholeCharts();
    EXPECT_EQ(TempFiles(), QStringList());
}

// Very few open files, with the default number of drawers and others: the threads are as many
// as their staged files leave room for, and every chart is still written.
TEST_F(ToolLimits, VeryFewOpenFilesWithAnyJobsStillWriteEveryChart) {
    if (kUnderAsan) {
        // UBSan opens a pipe to check that a vtable is readable; with every descriptor in use it
        // reports an "invalid vptr" where there is none.
        GTEST_SKIP()
            << "the sanitizer's own checks need descriptors that these limits leave none of";
    }
    WriteFile("in.csv", QByteArray(kHeader) + QByteArray(kRow).repeated(120) +
                            "15,6,1980,Ab Cd,Ef,99,2000\n");
    for (const int files : {12, 20, 28}) {
        for (const QString& jobs :
             {QString(), QStringLiteral("--jobs 1"), QStringLiteral("--jobs 16")}) {
            const ToolRun run = RunShell(QStringLiteral("ulimit -n %1; \"$TOOL\" --batch in.csv "
                                                        "--today 2024-06-01 -o c{n}.png %2")
                                             .arg(files)
                                             .arg(jobs),
                                         dir_.path());
            EXPECT_EQ(run.exitCode, 0)
                << files << " " << jobs.toStdString() << ": " << run.err.constData();
            EXPECT_EQ(QDir(dir_.path()).entryList({"c*.png"}, QDir::Files).size(), 120 + 12)
                << files << " " << jobs.toStdString();
            EXPECT_EQ(Read("c001.png"), reference_);
            EXPECT_EQ(TempFiles(), QStringList());
            for (const QString& name : QDir(dir_.path()).entryList({"c*.png"}, QDir::Files)) {
                QFile::remove(Path(name));
            }
        }
    }
}

// Too few open files for Qt's start to load its platform and fontconfig to read its files: said
// as such, as too little memory is, never as a platform plugin that reinstalling the program
// would bring back, nor as a font to install.
TEST_F(ToolLimits, TooFewOpenFilesAreSaidAsSuch) {
    if (kUnderAsan) {
        GTEST_SKIP()
            << "the sanitizer's own checks need descriptors that these limits leave none of";
    }
    WriteRows(3);
    for (const int files : {4, 5, 6}) {
        for (const QString& run : {QStringLiteral("\"$TOOL\" %1 -o c.png").arg(ShellRequest()),
                                   QStringLiteral("\"$TOOL\" --batch in.csv -o c{n}.png")}) {
            // The descriptors the shell inherits are closed first, so that the limit leaves the
            // tool the same room wherever the test runs from.
            const ToolRun limited = RunShell(
                QStringLiteral("for fd in $(ls /proc/$$/fd); do [ $fd -gt 2 ] && eval \"exec "
                               "$fd>&-\"; done; ulimit -n %1; %2")
                    .arg(files)
                    .arg(run),
                dir_.path());
            EXPECT_EQ(limited.exitCode, 1) << files << " " << run.toStdString();
            EXPECT_EQ(limited.err,
                      QStringLiteral("biorhythm-render: too few files can be opened (ulimit -n is "
                                     "%1)\n")
                          .arg(files)
                          .toUtf8())
                << run.toStdString();
            EXPECT_TRUE(QDir(dir_.path()).entryList({"c*.png"}, QDir::Files).isEmpty());
        }
    }
}

// SIGINT and SIGTERM in the middle of a batch: exit 130 and 143, no temporary file, each chart
// file whole or still its old content.
TEST_F(ToolLimits, SignalStopsTheBatchCleanly) {
    WriteRows(2000);
    for (const int signal : {SIGINT, SIGTERM}) {
        RemoveCharts();
        const QByteArray old = "old content\n";
        for (const char* name : {"c0100.png", "c1000.png", "c2000.png"}) {
            WriteFile(name, old);
        }
        QProcess process;
        StartBatch(process);
        ASSERT_TRUE(process.waitForStarted(60000));
        // Once some charts are out, the batch is well under way.
        for (int i = 0; i < 6000 && !QFile::exists(Path("c0020.png")); ++i) {
            QThread::msleep(10);
        }
        ASSERT_TRUE(QFile::exists(Path("c0020.png")));
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 128 + signal);
        EXPECT_LT(QDir(dir_.path()).entryList({"c*.png"}, QDir::Files).size(), 2000);
        EXPECT_EQ(TempFiles(), QStringList());
        ExpectWholeCharts(old);
    }
}

// A batch that replaces existing files, ended by the signals that end a process by default: each
// replacement is staged with no name and named only for its rename, so no temporary file stays.
// Every signal a process can take ends it with 128 + its number, like SIGINT; SIGKILL cannot be
// taken, and may at most catch the one file between its name and its rename. Each chart file is
// whole or still its old content either way.
TEST_F(ToolLimits, AnySignalLeavesNoTemporaryFileOfAReplacingBatch) {
    WriteRows(2000);
    const QByteArray old = "old content\n";
    for (const int signal : {SIGKILL, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGHUP}) {
        RemoveCharts();
        for (int row = 1; row <= 2000; ++row) {
            WriteFile(QStringLiteral("c%1.png").arg(row, 4, 10, QLatin1Char('0')), old);
        }
        QProcess process;
        StartBatch(process);
        ASSERT_TRUE(process.waitForStarted(60000));
        // Once some charts have replaced their files, the batch is well under way.
        const auto replaced = [&](const QString& name) {
            return QFileInfo(Path(name)).size() != old.size();
        };
        for (int i = 0; i < 6000 && !replaced("c0020.png"); ++i) {
            QThread::msleep(10);
        }
        ASSERT_TRUE(replaced("c0020.png"));
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        const QStringList temps = TempFiles();
        if (signal == SIGKILL) {
            EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
            EXPECT_LE(temps.size(), 1) << temps.join(' ').toStdString();
        } else {
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << strsignal(signal);
            EXPECT_EQ(process.exitCode(), 128 + signal) << strsignal(signal);
            EXPECT_EQ(temps, QStringList()) << strsignal(signal);
        }
        EXPECT_FALSE(replaced("c2000.png")) << strsignal(signal) << ": the batch ran to its end";
        ExpectWholeCharts(old);
        for (const QString& temp : temps) {
            QFile::remove(Path(temp));
        }
    }
}

// On a terminal the progress line stands open while the batch runs: a signal that ends the batch
// closes it, so that the shell's prompt does not start after "charts/s". `script` gives the batch
// a terminal of its own. Files take their names a group at a time (up to 512), and the progress
// tells of a group's rows once its files have them, so the signal waits for a file of a later
// group, however long a busy machine takes to write it.
TEST_F(ToolLimits, SignalEndsTheProgressLineOnATerminal) {
    WriteRows(2000);
    const ToolRun run = RunShell(
        QStringLiteral("script -qfec '\"$TOOL\" --batch in.csv --today 2024-06-01 -o c{n}.png "
                       "--jobs 2 & pid=$!; while kill -0 $pid && [ ! -e c1200.png ]; do "
                       "sleep 0.01; done; "
                       "kill -TERM $pid; wait $pid; echo \" exit=$?\"' /dev/null"),
        dir_.path());
    EXPECT_TRUE(run.out.contains("biorhythm-render: ")) << run.out.constData();
    EXPECT_TRUE(QString::fromUtf8(run.out).contains(QRegularExpression("charts/s\r?\n exit=143")))
        << run.out.constData();
}

// A single run ended at any moment leaves the old file or the whole chart, and no temporary file.
TEST_F(ToolLimits, SignalAtAnyMomentOfASingleRunLeavesNoTemporaryFile) {
    for (int delay = 0; delay < 200; delay += 10) {
        const ToolRun run =
            RunShell(QStringLiteral("\"$TOOL\" %1 -o c.png & sleep 0.%2; kill -TERM $!; wait $!")
                         .arg(ShellRequest())
                         .arg(delay, 3, 10, QLatin1Char('0')),
                     dir_.path());
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 143) << delay << ": " << run.exitCode;
        EXPECT_EQ(TempFiles(), QStringList());
        ExpectWholeCharts();
    }
}

}  // namespace
