// biorhythm-render under resource limits and signals, through the real process: a file size
// limit, too few threads, too little memory, an interrupted run, two rows naming one file, a
// closed standard output and the spool of a piped batch.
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
#include "tests/tools/tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ShellRequest;
using bio::test::ToolRun;

constexpr char kHeader[] = "day,month,year,name,maiden,period_month,period_year\n";
constexpr char kRow[] = "15,6,1980,Ab Cd,Ef,3,2000\n";

class ToolLimits : public bio::test::ToolTest {
  protected:
    void SetUp() override {
        // The usual request's chart, the one every row of these batches draws.
        const ToolRun run = RunTool(Request() + QStringList{"-o", Path("reference.png")});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        reference_ = Read("reference.png");
        QFile::remove(Path("reference.png"));
    }
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void WriteRows(int rows) {
        QByteArray csv = kHeader;
        for (int i = 0; i < rows; ++i) {
            csv += kRow;
        }
        WriteFile("in.csv", csv);
    }
    QStringList TempFiles() const {
        return QDir(dir_.path()).entryList({".bio-*"}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Every chart file holds the whole chart, or `old` where the run left the old content.
    void RemoveCharts() const {
        for (const QString& name : QDir(dir_.path()).entryList({"c*.png"}, QDir::Files)) {
            QFile::remove(Path(name));
        }
    }
    void ExpectWholeCharts(const QByteArray& old = {}) const {
        for (const QString& name : QDir(dir_.path()).entryList({"c*.png"}, QDir::Files)) {
            const QByteArray bytes = Read(name);
            EXPECT_TRUE(bytes == reference_ || (!old.isEmpty() && bytes == old))
                << name.toStdString();
        }
    }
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
    QByteArray reference_;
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
// On a terminal that is both standard output and standard error, every JSON line starts a line
// of its own: the progress line is cleared before it, never glued to it.
TEST_F(ToolLimits, JsonLinesOnATerminalStandApartFromTheProgressLine) {
    WriteRows(600);
    const ToolRun run =
        RunShell(QStringLiteral("script -qfec '\"$TOOL\" --batch in.csv --today 2024-06-01 --json "
                                "--jobs 2' /dev/null"),
                 dir_.path());
    EXPECT_EQ(run.out.count("\"day_number\""), 600);
    EXPECT_TRUE(run.out.contains("charts/s")) << "the progress line was shown";
    for (qsizetype at = run.out.indexOf('{'); at >= 0; at = run.out.indexOf('{', at + 1)) {
        if (at > 0 && (run.out[at - 1] == ':' || run.out[at - 1] == ',')) {
            continue;  // an object inside a line
        }
        const QByteArray before =
            run.out.mid(std::max<qsizetype>(at - 3, 0), at - std::max<qsizetype>(at - 3, 0));
        EXPECT_TRUE(at == 0 || before.endsWith('\n') || before.endsWith("\x1b[K"))
            << "glued at " << at << ": "
            << run.out.mid(std::max<qsizetype>(at - 40, 0), 60).constData();
        if (HasFailure()) {
            break;
        }
    }
    // Going to a file, the lines leave the progress line alone.
    const ToolRun toFile =
        RunShell(QStringLiteral("script -qfec '\"$TOOL\" --batch in.csv --today 2024-06-01 --json "
                                "--jobs 2 >lines.json' /dev/null"),
                 dir_.path());
    EXPECT_EQ(Read("lines.json").count('\n'), 600);
    EXPECT_LE(toFile.out.count("\x1b[K"), 100) << "cleared for every line";
}

// A batch file that changes between its count and its drawing (changed here at that very moment,
// under gdb) ends with an error naming it: a file cut short is not a quiet success, and rows
// added after the count are not drawn with other padding.
TEST_F(ToolLimits, BatchFileChangedWhileDrawnIsAnError) {
    if (QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty()) {
        GTEST_SKIP() << "needs gdb";
    }
    const struct {
        const char* what;
        const char* change;
        const char* message;
        int files;
    } cases[] = {
        {"truncated", "truncate -s 1000 in.csv",
         "biorhythm-render: row 37: has 4 fields, the header 7\n"
         "biorhythm-render: %1: the file changed while it was read: 200 data rows counted, 37 "
         "found\n",
         36},
        {"extended", "for i in 1 2 3; do echo 15,6,1980,Ab Cd,Ef,3,2000 >>in.csv; done",
         "biorhythm-render: %1: the file changed while it was read: 200 data rows counted, more "
         "found\n",
         200},
    };
    for (const auto& c : cases) {
        WriteRows(200);
        RemoveCharts();
        const ToolRun run = RunShell(
            QStringLiteral("gdb -q -batch -ex 'break bio::RewindBatchInput' -ex run "
                           "-ex 'shell %1' -ex continue -ex 'info inferiors' --args \"$TOOL\" "
                           "--batch %2 --today 2024-06-01 -o c{n}.png --jobs 2 >gdb.out "
                           "2>gdb.err; sed -n 's/^biorhythm-render: /&/p' gdb.out gdb.err; grep "
                           "-o 'exited with code [0-9]*' gdb.out")
                .arg(QString::fromLatin1(c.change), Path("in.csv")),
            dir_.path());
        EXPECT_EQ(run.out, QString::fromLatin1(c.message).arg(Path("in.csv")).toUtf8() +
                               "exited with code 01\n")
            << c.what << ": " << run.err.constData();
        EXPECT_EQ(QDir(dir_.path()).entryList({"c*.png"}, QDir::Files).size(), c.files) << c.what;
        ExpectWholeCharts();
        EXPECT_FALSE(QFile::exists(Path("c201.png"))) << c.what;
    }
}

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

// Two rows that come to one file: the first writes it, the later one is refused naming both,
// the same on every run.
TEST_F(ToolLimits, RowsNamingOneFileAreRefusedAfterTheFirst) {
    WriteRows(3);
    ASSERT_TRUE(QDir(dir_.path()).mkpath("d/1") && QDir(dir_.path()).mkpath("d/2") &&
                QDir(dir_.path()).mkpath("d/3"));
    const ToolRun dots = RunTool({"--batch", Path("in.csv"), "--today", "2024-06-01", "-o",
                                  Path("d/{n}/../c.png"), "--jobs", "3"});
    EXPECT_EQ(dots.exitCode, 1);
    EXPECT_EQ(dots.err, QStringLiteral("biorhythm-render: row 2: writes the same file as row 1: "
                                       "%1\nbiorhythm-render: row 3: writes the same file as row "
                                       "1: %2\n")
                            .arg(Path("d/2/../c.png"), Path("d/3/../c.png"))
                            .toUtf8());
    EXPECT_EQ(Read("d/c.png"), reference_);

    // A link to the file of row 1.
    ASSERT_TRUE(QFile::link(QStringLiteral("c1.png"), Path("c3.png")));
    const ToolRun link = RunTool({"--batch", Path("in.csv"), "--today", "2024-06-01", "-o",
                                  Path("c{n}.png"), "--jobs", "3"});
    EXPECT_EQ(link.exitCode, 1);
    EXPECT_EQ(link.err, QStringLiteral("biorhythm-render: row 3: writes the same file as row 1: "
                                       "%1\n")
                            .arg(Path("c3.png"))
                            .toUtf8());
    EXPECT_EQ(Read("c1.png"), reference_);
    EXPECT_EQ(Read("c2.png"), reference_);
}

// Two months of one period-99 request that are one file (a link between them) would leave one
// month where two were asked for: refused before anything is written, in a single run and in a
// batch's row alike, while the other rows go on.
TEST_F(ToolLimits, MonthsThatAreOneFileAreRefused) {
    ASSERT_TRUE(QFile::link(QStringLiteral("y-01.png"), Path("y-02.png")));
    const ToolRun single = RunTool(Request("99") << "-o" << Path("y.png"));
    EXPECT_EQ(single.exitCode, 1);
    EXPECT_EQ(single.err, QStringLiteral("biorhythm-render: %1 and %2 are one file: two months "
                                         "cannot both be written\n")
                              .arg(Path("y-01.png"), Path("y-02.png"))
                              .toUtf8());
    EXPECT_EQ(Files(), QStringList{"y-02.png"}) << "nothing written";

    WriteFile("in.csv", QByteArray(kHeader) + kRow + "15,6,1980,Ab Cd,Ef,99,2000\n" + kRow);
    ASSERT_TRUE(QFile::link(QStringLiteral("r2-01.png"), Path("r2-02.png")));
    const ToolRun batch = RunTool({"--batch", Path("in.csv"), "--today", "2024-06-01", "-o",
                                   Path("r{n}.png"), "--jobs", "2"});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(batch.err, QStringLiteral("biorhythm-render: row 2: %1 and %2 are one file: two "
                                        "months cannot both be written\n")
                             .arg(Path("r2-01.png"), Path("r2-02.png"))
                             .toUtf8());
    EXPECT_EQ(Read("r1.png"), reference_);
    EXPECT_EQ(Read("r3.png"), reference_);
    EXPECT_FALSE(QFile::exists(Path("r2-01.png")));
}

// A row whose file is the batch file itself, by its name, a link or the standard input it came
// on, is refused: the batch is never replaced by a chart.
TEST_F(ToolLimits, RowWritingTheBatchFileIsRefused) {
    const QByteArray csv = QByteArray(kHeader) + kRow + kRow;
    const struct {
        const char* what;
        const char* command;
        const char* refused;  // the file named in the refusal of row 1
    } cases[] = {
        {"by name", "\"$TOOL\" --batch 1.csv -o {n}.csv --format png --today 2024-06-01", "1.csv"},
        {"by a link", "ln -s 1.csv 1.png && \"$TOOL\" --batch 1.csv -o {n}.png --today 2024-06-01",
         "1.png"},
        {"on standard input",
         "\"$TOOL\" --batch - -o {n}.csv --format png --today 2024-06-01 <1.csv", "1.csv"},
    };
    for (const auto& c : cases) {
        WriteFile("1.csv", csv);
        QFile::remove(Path("1.png"));
        QFile::remove(Path("2.csv"));
        QFile::remove(Path("2.png"));
        const ToolRun run = RunShell(QString::fromLatin1(c.command), dir_.path());
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_EQ(run.err, "biorhythm-render: row 1: " + QByteArray(c.refused) +
                               " is the batch file being read\n")
            << c.what;
        EXPECT_EQ(Read("1.csv"), csv) << c.what;
        const QString second = QString::fromLatin1(c.refused).endsWith(".png") ? "2.png" : "2.csv";
        EXPECT_EQ(Read(second), reference_) << c.what << ": the other row is drawn";
    }
}

// JSON alone writes no file, also for the twelve months of period 99, in a single run and in a
// batch: there is no name to number.
TEST_F(ToolLimits, JsonAloneWritesNoFile) {
    WriteFile("in.csv", QByteArray(kHeader) + "15,6,1980,A,,99,2000\n");
    const ToolRun single = RunShell(
        QStringLiteral("\"$TOOL\" %1 --json").arg(ShellRequest(QStringLiteral("99"))), dir_.path());
    EXPECT_EQ(single.exitCode, 0) << single.err.constData();
    EXPECT_EQ(single.out.count('\n'), 12);
    const ToolRun batch =
        RunShell(QStringLiteral("\"$TOOL\" --batch in.csv --today 2024-06-01 --json"), dir_.path());
    EXPECT_EQ(batch.exitCode, 0) << batch.err.constData();
    EXPECT_EQ(batch.out.count('\n'), 12);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("in.csv")});
}

// The chart is written whether or not its JSON line can be; a month's line comes only after
// its file is written.
TEST_F(ToolLimits, JsonLinesFollowTheirFiles) {
    const ToolRun closed = RunShell(
        QStringLiteral("\"$TOOL\" %1 --json -o c.png >&-").arg(ShellRequest()), dir_.path());
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_EQ(closed.err, "biorhythm-render: Cannot write standard output: Bad file descriptor\n");
    EXPECT_EQ(Read("c.png"), reference_);

    // Month 5's file cannot be written (a folder has its name): the lines stop before it.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("m-05.png"));
    const ToolRun months = RunTool(Request("99") + QStringList{"--json", "-o", Path("m.png")});
    EXPECT_EQ(months.exitCode, 1);
    EXPECT_EQ(months.out.count('\n'), 4);
    EXPECT_TRUE(
        months.err.startsWith("biorhythm-render: Cannot create file " + Path("m-05.png").toUtf8()))
        << months.err.constData();
}

// A batch from a pipe is copied where TMPDIR says before it is drawn.
TEST_F(ToolLimits, PipedBatchIsSpooledWhereTmpdirSays) {
    WriteRows(2);
    const ToolRun spooled = RunShell(
        "mkdir spool && cat in.csv | TMPDIR=$PWD/spool \"$TOOL\" --batch - "
        "--today 2024-06-01 -o c{n}.png && ls -A spool",
        dir_.path());
    EXPECT_EQ(spooled.exitCode, 0) << spooled.err.constData();
    EXPECT_FALSE(spooled.out.contains(".bio")) << spooled.out.constData();  // it had no name
    EXPECT_EQ(Read("c2.png"), reference_);

    const ToolRun missing =
        RunShell("cat in.csv | TMPDIR=$PWD/none \"$TOOL\" --batch - --today 2024-06-01 -o c{n}.png",
                 dir_.path());
    EXPECT_EQ(missing.exitCode, 2);
    // A folder that is not there is not one without room.
    EXPECT_TRUE(missing.err.startsWith("biorhythm-render: stdin: cannot make a copy in " +
                                       Path("none").toUtf8() +
                                       " (TMPDIR): No such file or directory\n"))
        << missing.err.constData();
}

// A pipe gets the checks a file gets, as its bytes come: what would be refused as a file is
// refused with the same words, before it fills the spool's folder; a folder too small is said.
// The folder is a small tmpfs of its own (mounting needs root, as in CI).
TEST_F(ToolLimits, PipedBatchIsCheckedAsItIsSpooled) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const struct {
        const char* what;
        const char* input;  // a shell command whose output is piped in
        const char* message;
    } cases[] = {
        {"endless zeros", "cat /dev/zero",
         "stdin: not a CSV file after data row 0: a record longer than 1 MiB"},
        {"a long line after rows",
         "{ printf 'day,month,year,name,maiden,period_month,period_year\\n15,6,1980,A,B,3,2000\\n';"
         " tr '\\0' x </dev/zero; }",
         "stdin: not a CSV file after data row 1: a record longer than 1 MiB"},
        {"bad header", "printf 'day,month\\n1,2\\n'",
         "stdin: the header lacks the columns year, name, period_month, period_year (read as "
         "separated by commas)"},
        {"rows larger than the folder",
         "{ printf 'day,month,year,name,maiden,period_month,period_year\\n'; yes "
         "15,6,1980,A,B,3,2000 | head -c 8000000; }",
         "stdin: no room for a copy in $PWD/spool: No space left on device"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunShell(
            QStringLiteral("mkdir -p spool && mount -t tmpfs -o size=4m tmpfs spool || exit 99; "
                           "%1 | TMPDIR=$PWD/spool \"$TOOL\" --batch - -o c{n}.png; echo \"exit $? "
                           "used $(du -sk spool | cut -f1) message %2\"; umount spool")
                .arg(QString::fromLatin1(c.input), QString::fromLatin1(c.message)),
            dir_.path());
        ASSERT_NE(run.exitCode, 99) << "mount failed: " << run.err.constData();
        const QList<QByteArray> words = run.out.trimmed().split(' ');
        ASSERT_GE(words.size(), 5) << c.what << ": " << run.out.constData();
        EXPECT_EQ(words[1], "2") << c.what;
        const QByteArray message = run.out.trimmed().mid(run.out.indexOf(" message ") + 9);
        EXPECT_EQ(run.err, "biorhythm-render: " + message + "\nTry 'biorhythm-render --help'.\n")
            << c.what;
        if (!QByteArray(c.message).contains("no room")) {
            EXPECT_LT(words[3].toInt(), 2048) << c.what << ": the spool's folder filled";
        }
    }
}

// A closed standard input is not an empty batch.
TEST_F(ToolLimits, ClosedStandardInputIsNoBatch) {
    const ToolRun run = RunShell("\"$TOOL\" --batch - -o c{n}.png <&-", dir_.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "biorhythm-render: --batch -: standard input is closed; give it the batch file, or "
              "name the file\nTry 'biorhythm-render --help'.\n");
}

}  // namespace
