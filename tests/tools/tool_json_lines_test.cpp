// The JSON lines of single runs and batches, through the real process: lines without files, each
// line after its file, and lines that stand apart from the progress line on a terminal.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>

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

class JsonLines : public bio::test::ChartBatchTest {};

// JSON alone writes no file, also for the twelve months of period 99, in a single run and in a
// batch: there is no name to number.
TEST_F(JsonLines, JsonAloneWritesNoFile) {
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
TEST_F(JsonLines, JsonLinesFollowTheirFiles) {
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

// On a terminal that is both standard output and standard error, every JSON line starts a line
// of its own: the progress line is cleared before it, never glued to it.
TEST_F(JsonLines, JsonLinesOnATerminalStandApartFromTheProgressLine) {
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

}  // namespace
