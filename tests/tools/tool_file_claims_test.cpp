// Which rows may write which files, through the real process: a row naming an earlier row's file,
// two months that are one file, and a row naming the batch file itself are refused, and the
// other rows go on.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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

class FileClaims : public bio::test::ChartBatchTest {};

// Two rows that come to one file: the first writes it, the later one is refused naming both,
// the same on every run.
TEST_F(FileClaims, RowsNamingOneFileAreRefusedAfterTheFirst) {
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
TEST_F(FileClaims, MonthsThatAreOneFileAreRefused) {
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
TEST_F(FileClaims, RowWritingTheBatchFileIsRefused) {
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

}  // namespace
