// The command-line renderer run as a process.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "chart/chart_colors.h"
#include "tests/support/image_checks.h"
#include "tests/support/published_values.h"
#include "tests/support/render_helpers.h"
#include "tests/tools/tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunTool;
using bio::test::ToolRun;

std::vector<int> Ints(const QJsonValue& array, int from, int count) {
    std::vector<int> numbers;
    for (int i = from; i < from + count; ++i) {
        numbers.push_back(array.toArray()[i].toInt(-1000));
    }
    return numbers;
}

using RenderTool = bio::test::ToolTest;

TEST_F(RenderTool, WritesThePngTheWindowWouldShow) {
    const ToolRun run =
        RunTool(Request(QStringLiteral("3")) << QStringLiteral("-o") << Path("c.png"));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage written(Path("c.png"));
    const auto expected = bio::test::Render({"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"});
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected.image);
    EXPECT_EQ(Files(), QStringList{QStringLiteral("c.png")});
}

TEST_F(RenderTool, AllMonthsGoToTwelveNumberedFilesWithOneJsonLineEach) {
    const ToolRun run =
        RunTool(Request(QStringLiteral("99"))
                << QStringLiteral("--json") << QStringLiteral("-o") << Path("y.png"));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QStringList expectedFiles;
    for (int month = 1; month <= 12; ++month) {
        expectedFiles << QStringLiteral("y-%1.png").arg(month, 2, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(Files(), expectedFiles);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 12);
    const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        const QJsonObject json = QJsonDocument::fromJson(lines[month - 1]).object();
        EXPECT_EQ(json[QStringLiteral("period_month")].toInt(), month);
        EXPECT_EQ(json[QStringLiteral("days_in_month")].toInt(), lengths[month - 1]);
        EXPECT_EQ(json[QStringLiteral("values")].toArray()[0].toArray().size(), lengths[month - 1]);
        EXPECT_EQ(json[QStringLiteral("points")].toArray()[2].toArray().size(),
                  lengths[month - 1] + 1);
    }
    const QImage march(Path("y-03.png"));
    const auto expected = bio::test::Render({"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"});
    EXPECT_EQ(march.convertToFormat(QImage::Format_RGB32), expected.image);
}

TEST_F(RenderTool, JsonLineCarriesTheCountsValuesAndPoints) {
    const ToolRun run = RunTool(Request(QStringLiteral("3")) << QStringLiteral("--json"));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    ASSERT_EQ(run.out.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(json[QStringLiteral("period_month")].toInt(), 3);
    EXPECT_EQ(json[QStringLiteral("period_year")].toInt(), 2000);
    EXPECT_EQ(json[QStringLiteral("month_name")].toString(), QStringLiteral("marec"));
    EXPECT_EQ(json[QStringLiteral("day_number")].toInt(), bio::test::kDay7199);
    EXPECT_EQ(json[QStringLiteral("days_in_month")].toInt(), 31);
    EXPECT_EQ(json[QStringLiteral("phases")].toArray(), (QJsonArray{0, 3, 5}));
    EXPECT_EQ(json[QStringLiteral("day_of_life")].toInt(), 16057);
    const QJsonArray values = json[QStringLiteral("values")].toArray();
    const QJsonArray points = json[QStringLiteral("points")].toArray();
    // Physical phase 0: the birth month's row and curve.
    EXPECT_EQ(Ints(values[0], 0, 8), bio::test::kBirthMonthValues[0]);
    EXPECT_EQ(Ints(values[1], 0, 5), bio::test::kPhase3EmotionalValues);
    EXPECT_EQ(Ints(values[2], 0, 5), bio::test::kPhase5IntellectualValues);
    EXPECT_EQ(Ints(points[0], 0, 9), bio::test::kBirthMonthPoints[0]);
    EXPECT_EQ(Ints(points[1], 1, 5), bio::test::kPhase3EmotionalPoints);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(RenderTool, RefusedInputReportsTheRejectionAndWritesNothing) {
    const ToolRun run = RunTool(Request(QStringLiteral("3"), QStringLiteral("35"))
                                << QStringLiteral("-o") << Path("c.png"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Zadane vstupne udaje su chybne!")) << run.err.constData();
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(RenderTool, EmptyPeriodMonthIsAUsageErrorNamingTheOption) {
    const ToolRun run = RunTool(Request(QString()) << QStringLiteral("-o") << Path("c.png"));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("--period-month wants 1 or 2 digits, not ''"))
        << run.err.constData();
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(RenderTool, UsageErrorsExitWithTwo) {
    const QStringList withFile = {QStringLiteral("-o"), Path("c.png")};
    QStringList missingName = Request(QStringLiteral("3")) + withFile;
    missingName.remove(6, 2);
    const QList<QStringList> cases = {
        {},
        missingName,
        Request(QStringLiteral("3")),  // no output and no --json
        Request(QStringLiteral("3")) << QStringLiteral("-o") << Path("c.gif"),
        Request(QStringLiteral("3"))
            << QStringLiteral("--colour") << QStringLiteral("x") << withFile,
        Request(QStringLiteral("3"))
            << QStringLiteral("--today") << QStringLiteral("2024-13-01") << withFile,
        Request(QStringLiteral("3")) << QStringLiteral("stray") << withFile,
    };
    for (const QStringList& arguments : cases) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(RenderTool, UnwritableFileFailsWithoutLeavingAnything) {
    // The target is a folder, so the finished file cannot take its place.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("taken.png")));
    const ToolRun run =
        RunTool(Request(QStringLiteral("3")) << QStringLiteral("-o") << Path("taken.png"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();

    const ToolRun missingFolder =
        RunTool(Request(QStringLiteral("3")) << QStringLiteral("-o") << Path("no/such/c.png"));
    EXPECT_EQ(missingFolder.exitCode, 1);
}

TEST_F(RenderTool, DateOfProcessingFollowsTheTimeLocaleOfTheEnvironment) {
    const ToolRun run =
        RunTool(Request(QStringLiteral("3")) << QStringLiteral("-o") << Path("c.png"),
                {{"LC_ALL", ""}, {"LANG", "C"}, {"LC_TIME", "de_DE.UTF-8"}});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage written = QImage(Path("c.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(bio::test::ShowsText(written, 158, 38, QStringLiteral("01.06.24"), bio::kMaroon));
}

TEST_F(RenderTool, JpegFilesForAllMonths) {
    const ToolRun run =
        RunTool(Request(QStringLiteral("99")) << QStringLiteral("-o") << Path("y.jpg"));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(Files().size(), 12);
    for (int month = 1; month <= 12; ++month) {
        const QImage written(Path(QStringLiteral("y-%1.jpg").arg(month, 2, 10, QLatin1Char('0'))));
        EXPECT_EQ(written.size(), QSize(640, 480)) << "month " << month;
    }
}

TEST_F(RenderTool, NamesArriveInTheLocaleEncoding) {
    QStringList arguments = Request(QStringLiteral("3")) << QStringLiteral("-o") << Path("c.png");
    arguments[7] = QString::fromUtf8(
        "\xC5\xA0"
        "ev\xC4\x8D\xC3\xADk");  // Ševčík
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(BIORHYTHM_RENDER_TOOL), arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0);
    const QImage written = QImage(Path("c.png")).convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(
        bio::test::ShowsText(written, 32, 0, arguments[7] + QStringLiteral(" (Ef)"), bio::kBlack));
}

}  // namespace
