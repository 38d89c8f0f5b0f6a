// biorhythm-render --batch --shard K/N: N runs, here through GNU parallel, write exactly the
// files of one run, each file once, and their JSON lines merge by row into the one run's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <map>

#include "tests/tools/tool_run.h"

namespace {

using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ToolRun;

class Shards : public bio::test::ToolTest {
  protected:
    void SetUp() override {
        // Ten rows, so that names get two digits although shard 1's last row is 9; row 6 asks
        // for all twelve months.
        QByteArray csv = "day,month,year,name,maiden,period_month,period_year\n";
        for (int row = 1; row <= 10; ++row) {
            csv += QByteArray::number(row) + ",6,1980,\"Person " + QByteArray::number(row) +
                   ", Jr.\",," + (row == 6 ? "99" : QByteArray::number(row)) + ",2024\n";
        }
        QFile file(Path("in.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(csv);
    }

    // The files of `folder`, name to bytes.
    std::map<QString, QByteArray> FilesOf(const QString& folder) const {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(Path(folder)).entryList(QDir::Files | QDir::Hidden)) {
            QFile file(Path(folder + "/" + name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files[name] = file.readAll();
        }
        return files;
    }

    // JSON lines grouped by their "row", each row's lines in the order they came.
    static std::map<int, QList<QByteArray>> LinesByRow(const QByteArray& text) {
        std::map<int, QList<QByteArray>> rows;
        for (const QByteArray& line : text.split('\n')) {
            if (!line.isEmpty()) {
                rows[QJsonDocument::fromJson(line).object()["row"].toInt()] << line;
            }
        }
        return rows;
    }
};

TEST_F(Shards, FourShardsThroughGnuParallelWriteTheFilesOfOneRun) {
    if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty()) {
        GTEST_SKIP() << "GNU parallel (Debian's parallel) is not installed";
    }
    QDir(dir_.path()).mkdir("whole");
    const ToolRun whole = RunTool({"--batch", Path("in.csv"), "--today", "2024-06-01", "--json",
                                   "-o", Path("whole/c{n}.jpg")});
    ASSERT_EQ(whole.exitCode, 0) << whole.err.constData();

    // Each shard into a folder of its own, so that a file written by two shards shows.
    const ToolRun shards = RunShell(
        "parallel --will-cite -j4 'mkdir shard{} && \"$TOOL\" --batch in.csv --today 2024-06-01 "
        "--json --shard {}/4 -o shard{}/c{n}.jpg > shard{}.jsonl' ::: 1 2 3 4",
        dir_.path());
    ASSERT_EQ(shards.exitCode, 0) << shards.err.constData();

    std::map<QString, QByteArray> together;
    QByteArray json;
    for (int k = 1; k <= 4; ++k) {
        const std::map<QString, QByteArray> files = FilesOf(QStringLiteral("shard%1").arg(k));
        EXPECT_FALSE(files.empty()) << "shard " << k;
        for (const auto& [name, bytes] : files) {
            EXPECT_TRUE(together.emplace(name, bytes).second)
                << name.toStdString() << " written by two shards";
        }
        json += Read(QStringLiteral("shard%1.jsonl").arg(k));
    }
    const std::map<QString, QByteArray> expected = FilesOf("whole");
    EXPECT_EQ(expected.size(), 9u + 12u);
    EXPECT_TRUE(expected.count("c01.jpg") == 1 && expected.count("c06-12.jpg") == 1);
    EXPECT_TRUE(together == expected) << "the shards' files differ from the one run's";
    EXPECT_EQ(LinesByRow(json), LinesByRow(whole.out));
    EXPECT_EQ(LinesByRow(Read("shard2.jsonl")).size(), 3u) << "rows 2, 6 and 10";
}

TEST_F(Shards, RefusedRowsKeepTheirNumbers) {
    QFile file(Path("in.csv"));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("15,13,1980,Bad,,3,2000\n");  // row 11, in shard 3 of 4
    file.close();
    const ToolRun refused =
        RunTool({"--batch", Path("in.csv"), "--today", "2024-06-01", "--json", "--shard", "3/4"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.startsWith("biorhythm-render: row 11: ")) << refused.err.constData();
    EXPECT_EQ(LinesByRow(refused.out).size(), 2u) << "rows 3 and 7";
    const ToolRun other =
        RunTool({"--batch", Path("in.csv"), "--today", "2024-06-01", "--json", "--shard", "4/4"});
    EXPECT_EQ(other.exitCode, 0) << other.err.constData();
}

// What a shard can know of the rows of the others it checks as one run does: a ".." can take the
// rows' folders back to one, and so can links. Together the shards then refuse the rows one run
// refuses, and write its files.
TEST_F(Shards, RowsOfOtherShardsWritingOneFileAreRefusedAsInOneRun) {
    for (const QString& pattern :
         {QStringLiteral("sh/{n}/../c.png"), QStringLiteral("ln/{n}/c.png")}) {
        const QString prepare = QStringLiteral(
            "rm -rf whole shards && for d in whole shards; do mkdir -p $d/one; for n in 01 02 03 "
            "04 05 06 07 08 09 10; do mkdir -p $d/sh/$n $d/ln; ln -s ../one $d/ln/$n; done; done");
        ASSERT_EQ(RunShell(prepare, dir_.path()).exitCode, 0);
        const QString run =
            QStringLiteral("\"$TOOL\" --batch ../in.csv --today 2024-06-01 -o '%1'").arg(pattern);
        const ToolRun whole = RunShell(QStringLiteral("cd whole && ") + run, dir_.path());
        EXPECT_EQ(whole.exitCode, 1) << pattern.toStdString();
        QStringList shardLines;
        for (int k = 1; k <= 4; ++k) {
            const ToolRun shard = RunShell(
                QStringLiteral("cd shards && %1 --shard %2/4").arg(run).arg(k), dir_.path());
            EXPECT_EQ(shard.exitCode, 1) << pattern.toStdString() << " shard " << k;
            shardLines << QString::fromUtf8(shard.err).split('\n', Qt::SkipEmptyParts);
        }
        QStringList wholeLines = QString::fromUtf8(whole.err).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(wholeLines.size(), 8) << "rows 2 to 10 but 6, the one of twelve months";
        wholeLines.sort();
        shardLines.sort();
        EXPECT_EQ(shardLines, wholeLines) << pattern.toStdString();
        const QString written = pattern.startsWith(QLatin1String("sh/")) ? "sh/c.png" : "one/c.png";
        EXPECT_EQ(Read("shards/" + written), Read("whole/" + written)) << pattern.toStdString();
        EXPECT_FALSE(Read("whole/" + written).isEmpty());
    }
}

class BadShards : public testing::TestWithParam<const char*> {};

TEST_P(BadShards, AreUsageErrorsNamingTheOption) {
    const QString shard = QString::fromUtf8(GetParam());
    const ToolRun run = RunTool({"--batch", "/nonexistent.csv", "--json", "--shard", shard});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, ("biorhythm-render: --shard wants K/N, part K of N with 1 <= K <= N "
                        "(e.g. 1/4), not '" +
                        shard + "'\nTry 'biorhythm-render --help'.\n")
                           .toUtf8());
    EXPECT_TRUE(run.out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Texts, BadShards,
                         testing::Values("0/4", "5/4", "1/0", "a/b", "", "4", "/", "1/", "/4",
                                         "1/4/4", "-1/4", "+1/4", " 1/4", "1 /4", "1.0/4", "1/4x",
                                         "1/99999999999", "99999999999/4"));

TEST(ShardOption, GoesWithBatch) {
    const ToolRun run = RunTool(bio::test::Request() << "--json"
                                                     << "--shard"
                                                     << "1/2");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
              "biorhythm-render: --shard goes with --batch\nTry 'biorhythm-render --help'.\n");
}

}  // namespace
