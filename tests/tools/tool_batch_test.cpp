// biorhythm-render --batch: many charts from one CSV file.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tests/support/render_helpers.h"
#include "tests/tools/tool_run.h"

namespace {

using bio::test::RunTool;
using bio::test::ToolRun;

// Each test writes its CSV and runs the tool with --today 2024-06-01, so a chart it draws can be
// compared with one rendered in this process for the same fields.
class Batch : public bio::test::ToolTest {
  protected:
    // A failed open only marks the test failed; the path is still returned and the run goes ahead.
    // The name defaults to in.csv, so a second call replaces the first file.
    QString WriteCsv(const QByteArray& text, const QString& name = QStringLiteral("in.csv")) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return Path(name);
    }
    // The options in more come after the fixed ones. The CSV always goes to in.csv, so two calls
    // in one test draw from the second text.
    ToolRun RunBatch(const QByteArray& csv, QStringList more = {}) {
        return RunTool(QStringList{"--batch", WriteCsv(csv), "--today", "2024-06-01"} + more);
    }
    // The chart the window draws for these fields, processed on 1 June 2024.
    static QImage Expected(const bio::EntryTexts& fields) {
        return bio::test::Render(fields).image;
    }
    // A chart read back from disk is converted to RGB32 before it is compared, so a file stored
    // with another pixel format still compares by its pixels.
    QImage Chart(const QString& name) const {
        return QImage(Path(name)).convertToFormat(QImage::Format_RGB32);
    }
};

// The seven columns in the order the tool names them when a file is empty; most tests put their
// rows after it.
constexpr char kHeader[] = "day,month,year,name,maiden,period_month,period_year\n";

// A doubled quote inside quotes is one quote, and a comma or line break inside quotes stays in the
// field. Rows are numbered by record, not by line: the second record starts on the fourth line and
// is still c2.
TEST_F(Batch, QuotedFieldsKeepCommasQuotesAndLineBreaks) {
    const ToolRun run = RunBatch(QByteArray(kHeader) +
                                     "15,6,1980,\"Ab, \"\"Cd\"\"\",\"E\nf\",3,2000\n"
                                     "1,3,2000, Gh ,,3,2000\n",
                                 {"-o", Path("c{n}.png")});
    // ASSERT, not EXPECT, so a failed run stops before comparing charts that were never written.
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Only the two charts appear beside the input: nothing else is left in the folder.
    EXPECT_EQ(Files(), (QStringList{"c1.png", "c2.png", "in.csv"}));
    EXPECT_EQ(Chart("c1.png"), Expected({"15", "6", "1980", "Ab, \"Cd\"", "E\nf", "3", "2000"}));
    // Spaces around an unquoted field are part of it.
    EXPECT_EQ(Chart("c2.png"), Expected({"1", "3", "2000", " Gh ", "", "3", "2000"}));
}

TEST_F(Batch, ColumnsInAnyOrderMaidenMissingAndCrLf) {
    // The leading bytes are a UTF-8 byte order mark, which must not become part of the first
    // column's name. There is no maiden column, so each maiden is empty, and the CRLF endings must
    // not leave a carriage return in period_year.
    const ToolRun run = RunBatch(
        "\xEF\xBB\xBFperiod_year,name,day,period_month,month,year\r\n"
        "2000,Ab Cd,15,3,6,1980\r\n"
        "2001,Ef,1,12,1,1990\r\n",
        {"-o", Path("c{n}.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(Chart("c1.png"), Expected({"15", "6", "1980", "Ab Cd", "", "3", "2000"}));
    EXPECT_EQ(Chart("c2.png"), Expected({"1", "1", "1990", "Ef", "", "12", "2001"}));
}

// Rows 2 to 4 are refused and the others are still drawn, each under its own row number: E is row
// 5 and gives c5, not c3.
TEST_F(Batch, RefusedRowsAreNamedSkippedAndTheRestWritten) {
    const ToolRun run = RunBatch(QByteArray(kHeader) +
                                     "15,6,1980,A,,3,2000\n"
                                     "15,13,1980,B,,3,2000\n"
                                     "1.5,6,1980,C,,3,2000\n"
                                     "15,6,1980,D,,3\n"
                                     "15,6,1980,E,,3,2000\n",
                                 {"-o", Path("c{n}.jpg")});
    // Exit 1 means some rows failed, while a file refused as a whole gives 2.
    EXPECT_EQ(run.exitCode, 1);
    // Row 2 gets two lines, a general one first and then the field at fault; the row with too few
    // fields is named by its field count against the header's seven.
    EXPECT_EQ(run.err,
              "biorhythm-render: row 2: Zadane vstupne udaje su chybne!\n"
              "biorhythm-render: row 2: the birth month (month) must be 1 to 12\n"
              "biorhythm-render: row 3: day wants 1 or 2 digits, not '1.5'\n"
              "biorhythm-render: row 4: has 6 fields, the header 7\n");
    EXPECT_EQ(Files(), (QStringList{"c1.jpg", "c5.jpg", "in.csv"}));
}

// Period month 99 draws all twelve months, c1-01.png to c1-12.png, so the folder holds 12 charts
// and in.csv: 13 files.
TEST_F(Batch, PeriodNinetyNineRowWritesTwelveFiles) {
    const ToolRun run =
        RunBatch(QByteArray(kHeader) + "15,6,1980,A,,99,2000\n", {"-o", Path("c{n}.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(Files().size(), 13);
    // The seventh file is the chart a row with period month 7 would draw.
    EXPECT_EQ(Chart("c1-07.png"), Expected({"15", "6", "1980", "A", "", "7", "2000"}));
}

// A month that cannot be written ends its request there, in a batch row as in a single run:
// the months before it are written and none after it, on a disk (staged files) and in memory
// (files written whole).
TEST_F(Batch, PeriodNinetyNineRowStopsAtAMonthItCannotWriteAsASingleRunDoes) {
    struct statfs system;
    // The test runs once in the test's folder and, where /dev/shm is a tmpfs, once more there, so
    // both ways of writing files are covered.
    const bool memory = statfs("/dev/shm", &system) == 0 && system.f_type == TMPFS_MAGIC;
    QTemporaryDir shm(QStringLiteral("/dev/shm/bio-batch-XXXXXX"));
    QStringList folders{dir_.path()};
    if (memory && shm.isValid()) {
        folders << shm.path();
    }
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        // A folder with the fourth month's name stands where that file would go, so writing it
        // fails and months 1 to 3 must be the only ones written.
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("s-04.png")));
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("b1-04.png")));
        // A single run with -o s.png writes s-01.png onwards; the batch pattern b{n}.png becomes
        // b1.png for row 1 and so b1-01.png onwards.
        const ToolRun single =
            RunTool({"--day", "15", "--month", "6", "--year", "1980", "--name", "A",
                     "--period-month", "99", "--period-year", "2000", "--today", "2024-06-01", "-o",
                     folder + QStringLiteral("/s.png")});
        const ToolRun batch = RunBatch(QByteArray(kHeader) + "15,6,1980,A,,99,2000\n",
                                       {"-o", folder + QStringLiteral("/b{n}.png")});
        EXPECT_EQ(single.exitCode, 1) << single.err.constData();
        EXPECT_EQ(batch.exitCode, 1) << batch.err.constData();
        const QDir dir(folder);
        EXPECT_EQ(dir.entryList({QStringLiteral("s-*")}, QDir::Files),
                  (QStringList{"s-01.png", "s-02.png", "s-03.png"}));
        EXPECT_EQ(dir.entryList({QStringLiteral("b1-*")}, QDir::Files),
                  (QStringList{"b1-01.png", "b1-02.png", "b1-03.png"}));
        // The error names the file that could not be written.
        EXPECT_TRUE(batch.err.contains("b1-04.png")) << batch.err.constData();
    }
}

// --today dates the PDF, so a batch's page is the single run's, byte for byte.
TEST_F(Batch, PdfPagesAreTheBytesOfSingleRuns) {
    const ToolRun run =
        RunBatch(QByteArray(kHeader) + "15,6,1980,Ab Cd,Ef,3,2000\n", {"-o", Path("p{n}.pdf")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The single run's fields come from bio::test::Request(); the row must match them for the
    // bytes to agree.
    const ToolRun single = RunTool(bio::test::Request() << "-o" << Path("single.pdf"));
    ASSERT_EQ(single.exitCode, 0) << single.err.constData();
    EXPECT_EQ(Read("p1.pdf"), Read("single.pdf"));
}

// "-01.png" would be a hidden file's name turned into what a shell reads as an option.
TEST_F(Batch, PeriodNinetyNineRowWhoseNameHasNothingBeforeTheExtensionIsRefused) {
    // The folders 1 and 2 exist so that {n}/.png names a file in each: 1/.png for row 1 and 2/.png
    // for row 2.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("1"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("2"));
    const ToolRun run =
        RunBatch(QByteArray(kHeader) + "15,6,1980,A,,99,2000\n15,6,1980,A,,3,2000\n",
                 {"-o", Path("{n}/.png")});
    // Row 1 is refused with exit 1 while row 2, a single month, still writes 2/.png: only the
    // twelve-month names need text before the extension.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, ("biorhythm-render: row 1: " + Path("1/.png") +
                        ": period month 99 writes FILE-01.EXT to FILE-12.EXT, and this name has "
                        "no FILE\n")
                           .toUtf8());
    // The refusal comes before any month is written, so folder 1 stays empty.
    EXPECT_TRUE(QDir(Path("1")).isEmpty());
    EXPECT_TRUE(QFile::exists(Path("2/.png")));
}

// With ten rows the last number has two digits, so row 1 is written as c-01.png and row 10 as
// c-10.png.
TEST_F(Batch, RowNumbersArePaddedToTheLastRowsDigits) {
    QByteArray csv = kHeader;
    for (int i = 0; i < 10; ++i) {
        csv += "15,6,1980,A,,3,2000\n";
    }
    const ToolRun run = RunBatch(csv, {"-o", Path("c-{n}.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(Files().contains("c-01.png"));
    EXPECT_TRUE(Files().contains("c-10.png"));
}

// Past the first read of the file the rows are only counted: records, not lines, and the
// count still gives every name its padding.
TEST_F(Batch, RowsPastTheFirstReadAreCountedAsRecords) {
    QByteArray csv = kHeader;
    for (int i = 0; i < 9999; ++i) {
        // Each record holds a quoted line break, so counting lines would give 19,998 and five
        // digits of padding; counting records gives 9,999 and four, as in c-0001.png.
        csv += "15,6,1980,\"A\nB\",,3,2000\r\n";  // 9,999 records on 19,998 lines
    }
    // The file must stay larger than 200 KiB; if the rows were shortened the test would fail here
    // rather than pass without reaching rows that are only counted.
    ASSERT_GT(csv.size(), 200 * 1024);
    // Shard 1 of 5000 draws rows 1 and 5001 only.
    const ToolRun run = RunBatch(csv, {"-o", Path("c-{n}.png"), "--shard", "1/5000"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(Files(), (QStringList{"c-0001.png", "c-5001.png", "in.csv"}));
}

// The environment sets LC_ALL=C, and the CSV is given as the tool's standard input, named by -.
TEST_F(Batch, ReadsStandardInput) {
    const ToolRun run = RunTool({"--batch", "-", "--today", "2024-06-01", "-o", Path("c{n}.png")},
                                {{"LC_ALL", "C"}}, QByteArray(kHeader) + "15,6,1980,A,B,3,2000\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(Chart("c1.png"), Expected({"15", "6", "1980", "A", "B", "3", "2000"}));
}

// Nine rows with row 5 drawing all twelve months give 8 + 12 = 20 lines. With four jobs the lines
// must still come in row order, and in month order within row 5.
TEST_F(Batch, JsonLinesComeInRowOrderWithTheirRow) {
    QByteArray csv = kHeader;
    for (int i = 1; i <= 9; ++i) {
        csv += QByteArray::number(i) + ",6,1980,A,," + (i == 5 ? "99" : "3") + ",2000\n";
    }
    const ToolRun run = RunBatch(csv, {"--json", "--jobs", "4"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 8 + 12);
    int line = 0;
    for (int row = 1; row <= 9; ++row) {
        // For row 5 the months run from 1 to 12; for every other row only month 3 is read.
        for (int month = row == 5 ? 1 : 3; month <= (row == 5 ? 12 : 3); ++month) {
            const QJsonObject json = QJsonDocument::fromJson(lines[line++]).object();
            EXPECT_EQ(json["row"].toInt(), row);
            EXPECT_EQ(json["period_month"].toInt(), month);
        }
    }
    // The same line as a single run's, with the row added.
    const ToolRun single =
        RunTool({"--day", "1", "--month", "6", "--year", "1980", "--name", "A", "--period-month",
                 "3", "--period-year", "2000", "--today", "2024-06-01", "--json"});
    // The first line, row 1, with its row field removed must be the whole JSON object of the
    // matching single run.
    QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    first.remove("row");
    EXPECT_EQ(first, QJsonDocument::fromJson(single.out).object());
}

TEST_F(Batch, FilesAreTheBytesOfSingleRunsWhateverTheJobs) {
    QByteArray csv = kHeader;
    // The rows cover a leap day, a quoted comma, a year 1900 birth, twelve months and characters
    // that need other fonts; six single months and one twelve-month row give the 18 files checked
    // below.
    const char* rows[] = {"15,6,1980,Ab Cd,Ef,3,2000", "1,1,1900,Qq,,2,2100",
                          "31,12,1999,Zz,Yy,1,2000", "29,2,1996,\"W, X\",,2,1996",
                          "7,7,2007,Ab,,99,2008", "1,3,2000,Ab,,3,2000",
                          // Characters from fallback faces, whose shapes the reading thread makes.
                          "3,3,1990,\xe6\xbc\xa2\xce\xa9 \xf0\x9f\x98\x80,\xf0\xa0\x80\x80,3,2000"};
    for (const char* row : rows) {
        csv += QByteArray(row) + "\n";
    }
    // The same CSV is drawn with one job and with four, into j1- and j4- files, so each file can
    // be compared across the two.
    for (const char* jobs : {"1", "4"}) {
        const QString pattern = Path(QStringLiteral("j%1-{n}.jpg").arg(jobs));
        const ToolRun run = RunBatch(csv, {"-o", pattern, "--jobs", jobs});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    }
    const QStringList single = {
        "--day",          "15",     "--month",         "6",        "--year",
        "1980",           "--name", "Ab Cd",           "--maiden", "Ef",
        "--period-month", "3",      "--period-year",   "2000",     "--today",
        "2024-06-01",     "-o",     Path("single.jpg")};
    ASSERT_EQ(RunTool(single).exitCode, 0);
    // The first row under one job must be the bytes of a single run with the same fields.
    EXPECT_EQ(Read("j1-1.jpg"), Read("single.jpg"));
    const QStringList rare =
        QStringLiteral(
            "--day 3 --month 3 --year 1990 --period-month 3 --period-year 2000 "
            "--today 2024-06-01")
            .split(' ') +
        QStringList{"--name",   "\xe6\xbc\xa2\xce\xa9 \xf0\x9f\x98\x80",
                    "--maiden", "\xf0\xa0\x80\x80",
                    "-o",       Path("rare.jpg")};
    ASSERT_EQ(RunTool(rare).exitCode, 0);
    // The seventh row, with the rare characters, is checked under four jobs.
    EXPECT_EQ(Read("j4-7.jpg"), Read("rare.jpg"));
    // Every j1- file must have a j4- twin with the same bytes: the job count never changes a file.
    for (const QString& name : Files()) {
        if (name.startsWith("j1-")) {
            EXPECT_EQ(Read(name), Read("j4-" + name.mid(3))) << name.toStdString();
        }
    }
    EXPECT_EQ(Files().filter("j4-").size(), 6 + 12);
}

// In a folder in memory the drawers write their files themselves instead of handing them to
// writer threads: the same files and the same lines in the same order, whatever the jobs.
TEST_F(Batch, FilesInMemoryAreTheFilesOnDisk) {
    struct statfs system;
    // Without a tmpfs at /dev/shm there is no folder in memory to compare with, so the test is
    // skipped.
    if (statfs("/dev/shm", &system) != 0 || system.f_type != TMPFS_MAGIC) {
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    }
    QTemporaryDir memory(QStringLiteral("/dev/shm/bio-batch-XXXXXX"));
    ASSERT_TRUE(memory.isValid());
    QByteArray csv = kHeader;
    // Rows 1 to 23 are valid, with days 1 to 23, years 1950 to 1972 and period months cycling 1 to
    // 12. Then row 24 is refused for day 32, row 25 draws twelve months and row 26 one: 23 + 12 +
    // 1 = 36 files.
    for (int i = 0; i < 23; ++i) {
        csv += QByteArray::number(1 + i) + ",6,19" + QByteArray::number(50 + i) + ",Ab " +
               QByteArray::number(i) + ",Cd," + QByteArray::number(1 + i % 12) + ",2024\n";
    }
    csv += "32,1,1990,Bad,,1,2000\n7,7,2007,Ab,,99,2008\n1,3,2000,Ab,,3,2000\n";
    const QString input = WriteCsv(csv);
    const auto run = [&](const QString& pattern, const char* jobs) {
        return RunTool(
            {"--batch", input, "--today", "2024-06-01", "--json", "-o", pattern, "--jobs", jobs});
    };
    // The run on disk with two jobs is the reference; it exits 1 because of the refused row.
    const ToolRun disk = run(Path("d-{n}.jpg"), "2");
    ASSERT_EQ(disk.exitCode, 1) << disk.err.constData();  // the refused row
    const QStringList diskFiles = Files().filter(QStringLiteral("d-"));
    ASSERT_EQ(diskFiles.size(), 24 + 12);
    // Each job count in memory must give the reference's exit status, standard output and standard
    // error exactly.
    for (const char* jobs : {"1", "2", "3", "8"}) {
        const QString prefix = QStringLiteral("m%1-").arg(jobs);
        const ToolRun inMemory = run(memory.filePath(prefix + "{n}.jpg"), jobs);
        EXPECT_EQ(inMemory.exitCode, disk.exitCode) << jobs;
        EXPECT_EQ(inMemory.out, disk.out) << jobs;
        EXPECT_EQ(inMemory.err, disk.err) << jobs;
        // Hidden files are listed too, so a file left behind under a hidden name would change the
        // count.
        const QStringList files =
            QDir(memory.path()).entryList({prefix + "*"}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(files.size(), diskFiles.size()) << jobs;
        for (const QString& name : diskFiles) {
            // Dropping d- from a disk name and adding the memory prefix gives the same row and
            // month.
            QFile file(memory.filePath(prefix + name.mid(2)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_TRUE(file.readAll() == Read(name)) << jobs << " " << name.toStdString();
        }
    }
}

// One file the tool must refuse as a whole: a label, the CSV bytes, and the message expected after
// the file's path.
struct BadFileCase {
    const char* what;
    QByteArray csv;
    const char* message;
};

// Gives a failing case its label in the test's output instead of its CSV bytes.
void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.what;
}

class BadBatchFiles : public bio::test::ToolTest,
                      public testing::WithParamInterface<BadFileCase> {};

// A bad file is a usage error, exit 2, with the file's path, the reason and the help line, and no
// chart is written beside in.csv.
TEST_P(BadBatchFiles, AreUsageErrorsAndDrawNothing) {
    QFile file(Path("in.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().csv);
    file.close();
    const ToolRun run = RunTool({"--batch", Path("in.csv"), "-o", Path("c{n}.png")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, ("biorhythm-render: " + Path("in.csv") + ": " + GetParam().message +
                        "\nTry 'biorhythm-render --help'.\n")
                           .toUtf8());
    EXPECT_EQ(Files(), QStringList{"in.csv"});
}

// The two cases past the first read put 5,000 good rows before the fault. The message names the
// last row that was read whole, 5000, both for a quote left open and for a quote in an unquoted
// field followed by more rows.
INSTANTIATE_TEST_SUITE_P(
    Files, BadBatchFiles,
    testing::Values(
        BadFileCase{"empty", "",
                    "the file is empty; it needs a header line naming the columns "
                    "day,month,year,name,maiden,period_month,period_year"},
        BadFileCase{"a column missing", "day,month,year,name,period_month\n1,1,1990,A,1\n",
                    "the header lacks the column period_year (read as separated by commas)"},
        BadFileCase{
            "two columns missing", "day,year,name,period_month\n",
            "the header lacks the columns month, period_year (read as separated by commas)"},
        BadFileCase{"a column twice", "day,month,year,name,period_month,period_year,day\n",
                    "the header names the column day twice"},
        BadFileCase{"an open quote",
                    QByteArray(kHeader) + "1,1,1990,A,,1,2000\n1,1,1990,\"B,,1,2000\n",
                    "not a CSV file after data row 1: error parsing data while strict checking "
                    "enabled"},
        // Where the rows are only counted, not kept.
        BadFileCase{"an open quote past the first read",
                    QByteArray(kHeader) + QByteArray("1,1,1990,A,,1,2000\n").repeated(5000) +
                        "1,1,1990,\"B,,1,2000\n",
                    "not a CSV file after data row 5000: error parsing data while strict "
                    "checking enabled"},
        BadFileCase{"a stray quote past the first read",
                    QByteArray(kHeader) + QByteArray("1,1,1990,A,,1,2000\n").repeated(5000) +
                        "1,1,1990,B\"C,,1,2000\n" + QByteArray("1,1,1990,A,,1,2000\n").repeated(9),
                    "not a CSV file after data row 5000: error parsing data while strict "
                    "checking enabled"}));

// Only the start of the message is fixed; what follows the path is not checked.
TEST_F(Batch, MissingBatchFileIsAUsageError) {
    const ToolRun run = RunTool({"--batch", Path("none.csv"), "--json"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(
        ("biorhythm-render: cannot open the batch file " + Path("none.csv")).toUtf8()));
}

// Without {n} every row would write the same file, so the pattern is refused. Field options such
// as --day are refused with --batch as well.
TEST_F(Batch, PatternWithoutRowNumberIsAUsageError) {
    const ToolRun run = RunTool({"--batch", WriteCsv(kHeader), "-o", Path("c.png")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("a batch's -o wants a pattern with {n}")) << run.err.constData();
    const ToolRun withFields = RunTool({"--batch", WriteCsv(kHeader), "--day", "1", "--json"});
    EXPECT_EQ(withFields.exitCode, 2);
    EXPECT_TRUE(withFields.err.contains("--day cannot be combined with --batch"));
}

// A single run is a batch of one row: the same files, the same lines on both streams apart from
// the row's number, the same exit status, for a month, all twelve, a partner, and a month that
// cannot be written. The batch's pattern d{n}/c.png is the single run's d1/c.png for row 1.
TEST(BatchOfOne, SaysAndWritesWhatTheSingleRunDoes) {
    struct Case {
        const char* name;
        const char* periodMonth;
        // The partner's birth date as three comma-separated numbers, or empty for none.
        const char* partner;  // day,month,year or empty
        const char* folder;   // made where the charts go, in the way of that file
    };
    // The last case puts a folder where the fourth month's file goes, so that run ends with months
    // 1 to 3 written.
    const Case cases[] = {
        {"a month", "3", "", ""},
        {"all twelve", "99", "", ""},
        {"a partner", "99", "1,2,1990", ""},
        {"a month that cannot be written", "99", "", "d1/c-04.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir single;
        QTemporaryDir batch;
        // Both folders get the same d1 folder and the same blocking folder, so the two runs meet
        // the same disk.
        for (const QTemporaryDir* dir : {&single, &batch}) {
            ASSERT_TRUE(QDir(dir->path()).mkpath(QStringLiteral("d1")));
            if (*c.folder != '\0') {
                ASSERT_TRUE(QDir(dir->path()).mkpath(QString::fromLatin1(c.folder)));
            }
        }
        const QStringList partner = QString::fromLatin1(c.partner).split(QLatin1Char(','));
        QString options = bio::test::ShellRequest(QString::fromLatin1(c.periodMonth));
        if (*c.partner != '\0') {
            options += QStringLiteral(" --partner-day %1 --partner-month %2 --partner-year %3")
                           .arg(partner[0], partner[1], partner[2]);
        }
        const ToolRun one = bio::test::RunShell(
            QStringLiteral("$TOOL %1 --json -o d1/c.png").arg(options), single.path());
        QFile csv(batch.filePath(QStringLiteral("in.csv")));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        // Without a partner the row ends in two commas, leaving the three partner columns empty.
        csv.write(QStringLiteral("day,month,year,name,maiden,period_month,period_year,partner_day,"
                                 "partner_month,partner_year\n15,6,1980,Ab Cd,Ef,%1,2000,%2\n")
                      .arg(QString::fromLatin1(c.periodMonth), *c.partner != '\0'
                                                                   ? QString::fromLatin1(c.partner)
                                                                   : QStringLiteral(",,"))
                      .toUtf8());
        csv.close();
        // With one row {n} is 1, so the pattern writes d1/c.png, the single run's name.
        const ToolRun row = bio::test::RunShell(
            QStringLiteral("$TOOL --batch in.csv --today 2024-06-01 --json -o 'd{n}/c.png'"),
            batch.path());

        EXPECT_EQ(row.exitCode, one.exitCode) << one.err.constData() << row.err.constData();
        // The batch puts row 1: after the program's name on each line of standard error; apart
        // from that, the two runs must say the same.
        QByteArray err = one.err;
        err.replace("biorhythm-render: ", "biorhythm-render: row 1: ");
        EXPECT_EQ(row.err, err);
        QByteArray out = one.out;
        QByteArray rowOut = row.out;
        // Each batch JSON line carries ,"row":1; removing it must leave the single run's line.
        rowOut.replace(",\"row\":1", "");
        EXPECT_EQ(rowOut, out);
        // Both runs printing nothing would also match, so the output must not be empty, and below
        // there must be files to compare.
        EXPECT_FALSE(out.isEmpty());
        const QStringList files =
            QDir(single.filePath(QStringLiteral("d1"))).entryList(QDir::Files);
        EXPECT_EQ(QDir(batch.filePath(QStringLiteral("d1"))).entryList(QDir::Files), files);
        EXPECT_FALSE(files.isEmpty());
        for (const QString& file : files) {
            QFile a(single.filePath(QStringLiteral("d1/") + file));
            QFile b(batch.filePath(QStringLiteral("d1/") + file));
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(a.readAll(), b.readAll()) << file.toStdString();
        }
    }
}

}  // namespace
