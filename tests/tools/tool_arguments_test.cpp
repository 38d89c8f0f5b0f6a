// What biorhythm-render makes of its command line: help, version, usage errors, the numeric
// options, values that look like options, refusals.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/support/render_helpers.h"
#include "tests/tools/tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunTool;
using bio::test::ToolRun;
using ToolArguments = bio::test::ToolTest;

QStringList With(QStringList arguments, const QString& option, const QString& value) {
    const qsizetype at = arguments.indexOf(option);
    if (at >= 0) {
        arguments[at + 1] = value;
    } else {
        arguments << option << value;
    }
    return arguments;
}

TEST_F(ToolArguments, HelpGoesToStandardOutputAndNamesEveryOption) {
    for (const char* flag : {"--help", "-h"}) {
        const ToolRun run = RunTool({QString::fromLatin1(flag)});
        EXPECT_EQ(run.exitCode, 0) << flag;
        EXPECT_TRUE(run.err.isEmpty()) << run.err.constData();
        for (const char* option :
             {"--day", "--month", "--year", "--name", "--maiden", "--period-month", "--period-year",
              "--today", "--output", "--format", "--json", "--batch", "--jobs", "--shard", "--help",
              "--version"}) {
            EXPECT_TRUE(run.out.contains(option)) << flag << " lacks " << option;
        }
    }
}

TEST_F(ToolArguments, VersionIsTheProjectVersion) {
    for (const char* flag : {"--version", "-V"}) {
        const ToolRun run = RunTool({QString::fromLatin1(flag)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "biorhythm-render " BIORHYTHM_VERSION "\n");
    }
}

struct UsageCase {
    const char* what;
    QStringList arguments;
    const char* message;  // the line after the program name
};

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, SayWhatIsWrongAndWhereHelpIs) {
    const UsageCase& c = GetParam();
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.what;
    EXPECT_EQ(run.err,
              QByteArray("biorhythm-render: ") + c.message + "\nTry 'biorhythm-render --help'.\n")
        << c.what;
    EXPECT_TRUE(run.out.isEmpty());
}

const QStringList kToFile = {QStringLiteral("-o"), QStringLiteral("/nonexistent/c.png")};

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrors,
    testing::Values(
        UsageCase{"unknown option",
                  Request() << "--colour"
                            << "x",
                  "Unknown option 'colour'."},
        UsageCase{"no output", Request(), "missing option -o FILE (or --json)"},
        UsageCase{"missing name", Request().mid(0, 6) + Request().mid(8) + kToFile,
                  "missing option --name"},
        UsageCase{"stray argument", Request() << "stray" << kToFile, "unexpected argument 'stray'"},
        UsageCase{"bad date", With(Request(), "--today", "2024-13-01") + kToFile,
                  "--today wants a date YYYY-MM-DD, not '2024-13-01'"},
        UsageCase{"unknown extension",
                  Request() << "-o"
                            << "c.gif",
                  "cannot tell the format of 'c.gif': name it .png, .jpg, .jpeg or .pdf, or give "
                  "--format"},
        UsageCase{"unknown format",
                  Request() << "-o"
                            << "c.png"
                            << "--format"
                            << "gif",
                  "--format wants png, jpeg or pdf, not 'gif'"},
        UsageCase{"stdout without format",
                  Request() << "-o"
                            << "-",
                  "-o - needs --format png, jpeg or pdf"},
        UsageCase{"stdout for twelve months",
                  Request("99") << "-o"
                                << "-"
                                << "--format"
                                << "png",
                  "-o - writes one chart, but period month 99 asks for twelve"},
        UsageCase{"stdout twice",
                  Request() << "-o"
                            << "-"
                            << "--format"
                            << "png"
                            << "--json",
                  "-o - and --json would both write to standard output"},
        UsageCase{"today with a tail", With(Request(), "--today", "2024-06-01x") + kToFile,
                  "--today wants a date YYYY-MM-DD, not '2024-06-01x'"},
        UsageCase{"today with a time", With(Request(), "--today", "2024-06-01T25:99") + kToFile,
                  "--today wants a date YYYY-MM-DD, not '2024-06-01T25:99'"},
        UsageCase{"today with words", With(Request(), "--today", "2024-06-01 whatever") + kToFile,
                  "--today wants a date YYYY-MM-DD, not '2024-06-01 whatever'"},
        UsageCase{"today with a line feed", With(Request(), "--today", "2024-06-01\n") + kToFile,
                  "--today wants a date YYYY-MM-DD, not '2024-06-01\\x0a'"},
        UsageCase{"today not a leap day", With(Request(), "--today", "2023-02-29") + kToFile,
                  "--today wants a date YYYY-MM-DD, not '2023-02-29'"},
        UsageCase{"today without zeros", With(Request(), "--today", "2024-6-1") + kToFile,
                  "--today wants a date YYYY-MM-DD, not '2024-6-1'"},
        UsageCase{"today in other digits",
                  With(Request(), "--today", QString::fromUtf8("\u0662024-06-01")) + kToFile,
                  "--today wants a date YYYY-MM-DD, not '\xd9\xa2"
                  "024-06-01'"},
        UsageCase{"empty stem for twelve months",
                  Request("99") << "-o"
                                << ".png",
                  "period month 99 writes FILE-01.EXT to FILE-12.EXT, and -o '.png' has no FILE "
                  "before its extension"},
        UsageCase{"empty stem in a folder for twelve months",
                  Request("99") << "-o"
                                << "out/.pdf",
                  "period month 99 writes FILE-01.EXT to FILE-12.EXT, and -o 'out/.pdf' has no "
                  "FILE before its extension"},
        UsageCase{"descriptor for twelve months",
                  Request("99") << "-o"
                                << "/dev/stdout"
                                << "--format"
                                << "png",
                  "-o '/dev/stdout' names the open descriptor 1, but period month 99 writes "
                  "twelve files"},
        UsageCase{"descriptor for a batch",
                  QStringList{"--batch", "in.csv", "-o", "/dev/fd/{n}", "--format", "png"},
                  "-o '/dev/fd/{n}' names the open descriptor 1, but a batch writes a file for "
                  "each row"},
        UsageCase{"descriptor not open",
                  Request() << "-o"
                            << "/proc/self/fd/9"
                            << "--format"
                            << "png",
                  "-o '/proc/self/fd/9': descriptor 9 is not open"},
        UsageCase{"descriptor with json",
                  Request() << "-o"
                            << "/dev/stdout"
                            << "--format"
                            << "png"
                            << "--json",
                  "-o '/dev/stdout' and --json would both write to standard output"},
        UsageCase{"descriptor without format",
                  Request() << "-o"
                            << "/dev/fd/1",
                  "cannot tell the format of '/dev/fd/1': name it .png, .jpg, .jpeg or .pdf, or "
                  "give --format"},
        UsageCase{"folder for twelve months",
                  Request("99") << "-o"
                                << "out/",
                  "period month 99 writes FILE-01.EXT to FILE-12.EXT, and -o 'out/' has no FILE "
                  "before its extension"},
        UsageCase{"current folder for twelve months",
                  Request("99") << "-o"
                                << "./",
                  "period month 99 writes FILE-01.EXT to FILE-12.EXT, and -o './' has no FILE "
                  "before its extension"},
        UsageCase{"parent folder for twelve months",
                  Request("99") << "-o"
                                << "out/..",
                  "period month 99 writes FILE-01.EXT to FILE-12.EXT, and -o 'out/..' has no "
                  "FILE before its extension"},
        UsageCase{"name twice",
                  Request() << "--name"
                            << "B" << kToFile,
                  "the option --name is given more than once; give it once"},
        UsageCase{"day twice with one dash",
                  Request() << "-day"
                            << "2" << kToFile,
                  "the option --day is given more than once; give it once"},
        UsageCase{"output short and long",
                  Request() << "-o"
                            << "a.png"
                            << "--output"
                            << "b.png",
                  "the option --output is given more than once; give it once"},
        UsageCase{"switch twice",
                  Request() << "--json"
                            << "--json",
                  "the option --json is given more than once; give it once"},
        UsageCase{"batch twice",
                  QStringList{"--batch", "a.csv", "--batch", "b.csv", "-o", "{n}.png"},
                  "the option --batch is given more than once; give it once"},
        UsageCase{"jobs without batch",
                  Request() << "--jobs"
                            << "2" << kToFile,
                  "--jobs goes with --batch"}),
    [](const testing::TestParamInfo<UsageCase>& param) {
        std::string name = param.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Each numeric option takes what its entry field of the window could hold: 1 to 2 or 4 ASCII
// digits.
struct NumberCase {
    const char* option;
    const char* value;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.option << " '" << c.value << "'";
}

class RefusedNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(RefusedNumbers, AreUsageErrorsNamingTheOptionAndValue) {
    const NumberCase& c = GetParam();
    const QString option = QString::fromLatin1(c.option);
    const ToolRun run = RunTool(With(Request(), option, QString::fromUtf8(c.value)) + kToFile);
    EXPECT_EQ(run.exitCode, 2);
    const int digits = option.endsWith(QLatin1String("year")) ? 4 : 2;
    const QString wanted =
        digits == 2 ? QStringLiteral("1 or 2 digits") : QStringLiteral("1 to 4 digits");
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("biorhythm-render: %1 wants %2, not '%3'\n")
                                       .arg(option, wanted, QString::fromUtf8(c.value))
                                       .toUtf8()))
        << run.err.constData();
}

INSTANTIATE_TEST_SUITE_P(Values, RefusedNumbers,
                         testing::Values(NumberCase{"--day", "1.5"}, NumberCase{"--day", "-5"},
                                         NumberCase{"--day", "+5"}, NumberCase{"--day", "5x"},
                                         NumberCase{"--day", "0xC"}, NumberCase{"--day", "$C"},
                                         NumberCase{"--day", "123"}, NumberCase{"--day", ""},
                                         NumberCase{"--month", "1e3"}, NumberCase{"--month", " 6"},
                                         NumberCase{"--year", " 2000"},
                                         NumberCase{"--year", "19800"}, NumberCase{"--year", "0xC"},
                                         NumberCase{"--year", "\xd9\xa1"},
                                         NumberCase{"--period-month", "-platform"},
                                         NumberCase{"--period-year", "2000 "},
                                         NumberCase{"--period-year", "２０００"}));

TEST_F(ToolArguments, LeadingZerosAreReadAsTheWindowReadsThem) {
    const ToolRun padded =
        RunTool(With(With(With(Request(), "--day", "05"), "--month", "06"), "--period-month", "03")
                << "--json");
    const ToolRun plain = RunTool(With(Request(), "--day", "5") << "--json");
    ASSERT_EQ(padded.exitCode, 0) << padded.err.constData();
    EXPECT_EQ(padded.out, plain.out);
    // Zero years are years too: born in the year 0 of the chart's calendar.
    const ToolRun zero = RunTool(With(Request(), "--year", "0000") << "--json");
    EXPECT_EQ(zero.exitCode, 0) << zero.err.constData();
}

// A field value is a field value, even when it looks like one of Qt's own options.
TEST_F(ToolArguments, ValuesThatLookLikeQtOptionsAreNames) {
    for (const QStringList& names :
         {QStringList{"--name", "-platform"},
          QStringList{"--name", "-platformpluginpath", "--maiden", "/tmp"},
          QStringList{"--name", "-qwindowgeometry"}, QStringList{"--maiden", "-reverse"},
          QStringList{"--name", "-x"}}) {
        QStringList arguments = Request();
        for (qsizetype i = 0; i < names.size(); i += 2) {
            arguments = With(arguments, names[i], names[i + 1]);
        }
        arguments << "-o" << Path("c.png");
        const ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << names.join(' ').toStdString() << run.err.constData();
        const QString meno = arguments[arguments.indexOf("--name") + 1];
        const QString rodne = arguments[arguments.indexOf("--maiden") + 1];
        const auto expected = bio::test::Render(
            {"15", "6", "1980", meno.toStdString(), rodne.toStdString(), "3", "2000"});
        EXPECT_EQ(QImage(Path("c.png")).convertToFormat(QImage::Format_RGB32), expected.image);
    }
}

// A "|" in a name stays in the header; the month comes from the period options.
TEST_F(ToolArguments, BarInANameDoesNotChangeTheMonth) {
    for (const char* name : {"A|7.1990", "A|99.2000", "|13.2000"}) {
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        const ToolRun run = RunTool(With(Request(), "--name", name) << "-o" << Path("c.png"));
        ASSERT_EQ(run.exitCode, 0) << name << run.err.constData();
        EXPECT_EQ(Files(), QStringList{"c.png"}) << name;
        const auto expected = bio::test::Render({"15", "6", "1980", name, "Ef", "3", "2000"});
        ASSERT_TRUE(expected.state.InputValid);
        EXPECT_EQ(expected.state.PeriodMonth, 3);
        EXPECT_EQ(QImage(Path("c.png")).convertToFormat(QImage::Format_RGB32), expected.image)
            << name;
    }
}

struct RefusalCase {
    QStringList arguments;
    const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.arguments.join(' ').toStdString();
}

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, KeepTheWindowsMessageAndNameTheRule) {
    const ToolRun run = RunTool(GetParam().arguments + kToFile);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QByteArray("biorhythm-render: Zadane vstupne udaje su chybne!\n"
                                  "biorhythm-render: ") +
                           GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Refusals,
    testing::Values(
        RefusalCase{With(Request(), "--month", "13"), "the birth month (--month) must be 1 to 12"},
        RefusalCase{With(Request(), "--month", "00"), "the birth month (--month) must be 1 to 12"},
        RefusalCase{With(Request(), "--day", "32"), "the birth day (--day) must be 1 to 31"},
        RefusalCase{With(Request(), "--period-year", "1979"),
                    "the period (--period-month/--period-year) lies before the birth (--year)"},
        RefusalCase{With(Request(), "--period-month", "13"),
                    "the period month (--period-month) must be 1 to 12, or 99 for all twelve"},
        RefusalCase{With(Request(), "--period-month", "0"),
                    "the period month (--period-month) must be 1 to 12, or 99 for all twelve"}));

}  // namespace

namespace {

TEST_F(ToolArguments, PlatformThatCannotStartFailsWithAMessage) {
    const ToolRun run = RunTool(Request() << "--json", {{"QT_QPA_PLATFORM", "no-such-platform"}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith("biorhythm-render: This application failed to start"))
        << run.err.constData();
}

}  // namespace
