// The batch file as the real process reads it: a pipe spooled where TMPDIR says and checked as
// its bytes come, a closed standard input, and a file that changes while it is drawn.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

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

class BatchInput : public bio::test::ChartBatchTest {};

// A batch from a pipe is copied where TMPDIR says before it is drawn.
TEST_F(BatchInput, PipedBatchIsSpooledWhereTmpdirSays) {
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
TEST_F(BatchInput, PipedBatchIsCheckedAsItIsSpooled) {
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
TEST_F(BatchInput, ClosedStandardInputIsNoBatch) {
    const ToolRun run = RunShell("\"$TOOL\" --batch - -o c{n}.png <&-", dir_.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "biorhythm-render: --batch -: standard input is closed; give it the batch file, or "
              "name the file\nTry 'biorhythm-render --help'.\n");
}

// A batch file that changes between its count and its drawing (changed here at that very moment,
// under gdb) ends with an error naming it: a file cut short is not a quiet success, and rows
// added after the count are not drawn with other padding.
TEST_F(BatchInput, BatchFileChangedWhileDrawnIsAnError) {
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

}  // namespace
