// biorhythm-render's critical days, a partner's compatibility and spans of days in its JSON.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/render_helpers.h"
#include "tests/tools/tool_run.h"

namespace {

using bio::test::RunTool;
using bio::test::ToolRun;
using ToolDays = bio::test::ToolTest;

// Takes the birth day, month and year as strings rather than numbers, so that tests can pass
// malformed values such as "" or "x" straight through to the option parser.
QStringList Birth(const char* day, const char* month, const char* year) {
    return {"--day", day, "--month", month, "--year", year};
}

// Every chart here has the same birth date, 20 January 1984, and a fixed --today; only the period
// shown varies. --json asks for one line of JSON instead of an image.
QStringList Chart(const char* periodMonth, const char* periodYear) {
    return Birth("20", "1", "1984") + QStringList{"--name",    "A B",           "--period-month",
                                                  periodMonth, "--period-year", periodYear,
                                                  "--today",   "2024-06-01",    "--json"};
}

// A span needs only the birth options, --from, --to and --json: RefusedSpans shows that --name,
// --period-month and -o are all rejected next to --from and --to.
QStringList Span(const char* from, const char* to) {
    return Birth("15", "6", "1980") + QStringList{"--from", from, "--to", to, "--json"};
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void. A failed check therefore still returns an object, possibly empty, and the test
// goes on. A successful run must print exactly one line, ending in its only newline.
QJsonObject OnlyLine(const ToolRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.out.endsWith('\n'));
    EXPECT_EQ(run.out.count('\n'), 1);
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(run.out, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    return object;
}

// Builds the expected arrays so that they can be compared with QJsonArray's operator==, which
// checks both the order and the values.
QJsonArray Numbers(std::initializer_list<int> numbers) {
    QJsonArray array;
    for (const int number : numbers) {
        array.append(number);
    }
    return array;
}

// Each command line is a usage error whose message says this.
template <std::size_t N>
void ExpectUsageErrors(const std::pair<QStringList, const char*> (&cases)[N]) {
    // Each case must exit with 2 and print nothing on stdout. The message only has to appear
    // somewhere in stderr, so text printed around it does not matter.
    for (const auto& [arguments, message] : cases) {
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(message)) << run.err.constData();
    }
}

// Writes a batch file.
void WriteFile(const QString& path, const QByteArray& text) {
    // A failing ASSERT here returns only from this void helper, not from the calling test, which
    // then goes on to run the tool against whatever was written.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // write returns the number of bytes actually written, so a short write fails here as well as
    // an error (-1).
    ASSERT_EQ(file.write(text), text.size());
}

TEST_F(ToolDays, TheChartsLineKeepsItsBytesAndAddsTheCriticalDays) {
    const ToolRun run = RunTool(Chart("2", "1984"));
    // The line as it was before critical_days, which comes in its alphabetical place.
    const QByteArray before =
        R"json({"day_number":12,"day_of_life":14743,"days_in_month":29,"month_name":"februar","period_month":2,"period_year":1984,"phases":[12,12,12],"points":[[204,228,252,273,290,301,306,304,296,282,263,240,216,192,169,150,136,128,126,131,142,159,180,204,228,252,273,290,301,306],[160,177,196,216,236,255,272,286,297,304,306,304,297,286,272,255,236,216,196,177,160,146,135,128,126,128,135,146,160,177],[138,148,160,175,191,207,225,241,257,272,284,294,301,305,306,303,298,289,278,265,249,233,216,199,183,167,154,143,134,129]],"values":[[-2,-4,-6,-8,-9,-9,-9,-8,-7,-5,-3,0,2,4,6,7,8,8,8,7,5,3,1,-2,-4,-6,-8,-9,-9],[3,2,-1,-3,-4,-6,-8,-9,-9,-9,-9,-9,-8,-6,-4,-3,0,2,3,5,7,8,8,9,8,8,7,5,3],[6,5,4,2,0,-1,-3,-5,-6,-7,-8,-9,-9,-9,-9,-9,-8,-7,-5,-4,-2,0,1,3,4,6,7,8,8]]})json";
    // critical_days sorts before day_number, so start is 1, just after the opening brace. The
    // object holds only arrays of numbers, so the first "}," after it closes the object, and the
    // +2 drops that brace and comma. The remaining bytes must then equal `before` exactly.
    const qsizetype start = run.out.indexOf("\"critical_days\":{");
    ASSERT_GE(start, 0) << run.out.constData();
    const qsizetype end = run.out.indexOf("},", start) + 2;
    EXPECT_EQ(run.out.left(start) + run.out.mid(end), before + '\n');
    // 20 January 1984: 1 February is day 12 of life; the zeros of the 23-day cycle at 23 and
    // 34.5 days are 12 and 23 February, of the 28-day one at 14 and 28 days 3 and 17 February,
    // of the 33-day one at 16.5 and 33 days 5 and 22 February.
    const QJsonObject critical = OnlyLine(run)["critical_days"].toObject();
    EXPECT_EQ(critical["physical"].toArray(), Numbers({12, 23}));
    EXPECT_EQ(critical["emotional"].toArray(), Numbers({3, 17}));
    EXPECT_EQ(critical["intellectual"].toArray(), Numbers({5, 22}));
    // No two cycles share a critical day in February 1984 (12 and 23, 3 and 17, 5 and 22), so both
    // lists are empty.
    EXPECT_EQ(critical["double"].toArray(), QJsonArray());
    EXPECT_EQ(critical["triple"].toArray(), QJsonArray());
    // Without partner options the key is absent, not present with empty values.
    EXPECT_FALSE(OnlyLine(run).contains("compatibility"));
}

// Born on 15 June, counted from day 0. The physical zeros 11.5 days before and after birth fall on
// 3.5 and 26.5 June, listed as 3 and 26. The intellectual zeros 16.5 days away fall in May and
// July, so only the birthday itself remains. Because the 15th is in all three cycles it is listed
// under triple, and double stays empty: a day in all three is not also counted as double.
TEST_F(ToolDays, TheBirthMonthWithItsTripleDayAndNegativeCounts) {
    const ToolRun run = RunTool(Birth("15", "6", "1980") +
                                QStringList{"--name", "A", "--period-month", "6", "--period-year",
                                            "1980", "--today", "2024-06-01", "--json"});
    const QJsonObject critical = OnlyLine(run)["critical_days"].toObject();
    EXPECT_EQ(critical["physical"].toArray(), Numbers({3, 15, 26}));  // 3 June: -12 days
    EXPECT_EQ(critical["emotional"].toArray(), Numbers({1, 15, 29}));
    EXPECT_EQ(critical["intellectual"].toArray(), Numbers({15}));
    EXPECT_EQ(critical["double"].toArray(), QJsonArray());
    EXPECT_EQ(critical["triple"].toArray(), Numbers({15}));
}

// --period-month 99 prints all twelve months of 2024, one line each. Each cycle's year-long span
// values are cut into slices by days_in_month and compared with that month's own values.
TEST_F(ToolDays, ASpanGivesEachMonthsValuesForEveryMonthOfALeapYear) {
    const ToolRun months =
        RunTool(Birth("15", "6", "1980") + QStringList{"--name", "A", "--period-month", "99",
                                                       "--period-year", "2024", "--today",
                                                       "2024-06-01", "--json"});
    ASSERT_EQ(months.exitCode, 0) << months.err.constData();
    // trimmed drops the final newline, so split does not produce an empty twelfth-plus-one line.
    const QList<QByteArray> lines = months.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 12);
    const QJsonObject span = OnlyLine(RunTool(Span("2024-01-01", "2024-12-31")));
    EXPECT_EQ(span["from"].toString(), "2024-01-01");
    EXPECT_EQ(span["to"].toString(), "2024-12-31");
    EXPECT_FALSE(span.contains("points"));
    const QJsonArray values = span["values"].toArray();
    ASSERT_EQ(values.size(), 3);
    qsizetype offset = 0;
    QJsonArray criticalDates;
    for (const QByteArray& line : lines) {
        // Parsed directly, because OnlyLine would fail on a run that prints twelve lines.
        const QJsonObject month = QJsonDocument::fromJson(line).object();
        const int days = month["days_in_month"].toInt();
        for (int cycle = 0; cycle < 3; ++cycle) {
            const QJsonArray all = values[cycle].toArray();
            ASSERT_EQ(all.size(), 366);
            QJsonArray part;
            // The slice for this month runs from offset to offset + days - 1; for March 2024,
            // offset is 31 + 29 = 60.
            for (int k = 0; k < days; ++k) {
                part.append(all[offset + k]);
            }
            EXPECT_EQ(part, month["values"].toArray()[cycle].toArray())
                << "month " << month["period_month"].toInt() << " cycle " << cycle;
        }
        // A span lists critical days as dates, zero-padded: month 3, day 5 becomes "2024-03-05".
        // These must match the months' day numbers in order.
        for (const QJsonValue day : month["critical_days"].toObject()["emotional"].toArray()) {
            criticalDates.append(QStringLiteral("2024-%1-%2")
                                     .arg(month["period_month"].toInt(), 2, 10, QLatin1Char('0'))
                                     .arg(day.toInt(), 2, 10, QLatin1Char('0')));
        }
        offset += days;
    }
    // 2024 is a leap year, so the twelve months together cover 366 days.
    EXPECT_EQ(offset, 366);
    EXPECT_EQ(span["critical_days"].toObject()["emotional"].toArray(), criticalDates);
}

TEST_F(ToolDays, ASpanAroundTheBirthAndAcrossLeapDays) {
    // The physical values pass 0 on the birthday, 15 June, and are negative on the days before it.
    const QJsonObject birth = OnlyLine(RunTool(Span("1980-06-13", "1980-06-17")));
    EXPECT_EQ(birth["values"].toArray()[0].toArray(), Numbers({-5, -3, 0, 2, 4}));
    EXPECT_EQ(birth["critical_days"].toObject()["triple"].toArray(), QJsonArray{"1980-06-15"});
    // 1900 has a 29 February here, as every year divisible by 4.
    for (const auto& [from, to, days] :
         {std::tuple{"2024-02-28", "2024-03-01", 3}, std::tuple{"2023-02-28", "2023-03-01", 2},
          std::tuple{"1900-02-28", "1900-03-01", 3}, std::tuple{"2024-06-01", "2024-06-01", 1},
          std::tuple{"2024-01-01", "2027-12-31", 1461}}) {
        const QJsonObject span = OnlyLine(RunTool(Span(from, to)));
        // Both ends of a span are included, which gives 3 days for 28 February to 1 March 2024, 1
        // day for a single date, and 366 + 3 × 365 = 1461 days for 2024 to 2027.
        EXPECT_EQ(span["values"].toArray()[2].toArray().size(), days) << from << " " << to;
    }
}

// 2024-01-01 to 2028-01-01 is one day past the 1461-day limit. Control characters in a date are
// echoed as \x0a and \x0d, with a literal backslash. Every case names only the offending option.
TEST_F(ToolDays, RefusedSpans) {
    const std::pair<QStringList, const char*> cases[] = {
        {Span("2024-01-01", "2028-01-01"),
         "--from 2024-01-01 --to 2028-01-01 spans 1462 days; a span is at most 1461 days"},
        {Span("2024-06-02", "2024-06-01"), "--to 2024-06-01 comes before --from 2024-06-02"},
        {Span("2023-02-29", "2023-03-01"), "--from wants a date YYYY-MM-DD, not '2023-02-29'"},
        {Span("2024-06-01", "2024-6-30"), "--to wants a date YYYY-MM-DD, not '2024-6-30'"},
        {Span("2024-06-01\n", "2024-06-30"),
         "--from wants a date YYYY-MM-DD, not '2024-06-01\\x0a'"},
        {Span("2024-06-01", "2024-06-30\n"), "--to wants a date YYYY-MM-DD, not '2024-06-30\\x0a'"},
        {Span("2024-06-01", "2024-06-30\r\n"),
         "--to wants a date YYYY-MM-DD, not '2024-06-30\\x0d\\x0a'"},
        {Birth("15", "6", "1980") + QStringList{"--from", "2024-06-01", "--json"},
         "--from goes with --to"},
        {Birth("15", "6", "1980") + QStringList{"--from", "2024-06-01", "--to", "2024-06-30"},
         "--from and --to print one line of JSON: give --json"},
        {Span("2024-06-01", "2024-06-30") << "-o"
                                          << "x.png",
         "--output cannot be combined with --from and --to"},
        {Span("2024-06-01", "2024-06-30") << "--period-month"
                                          << "6",
         "--period-month goes with a chart; --from and --to draw none"},
        {Span("2024-06-01", "2024-06-30") << "--name"
                                          << "A",
         "--name goes with a chart; --from and --to draw none"},
        {QStringList{"--month", "6", "--year", "1980", "--from", "2024-06-01", "--to", "2024-06-30",
                     "--json"},
         "missing option --day"},
        {Birth("15", "13", "1980") +
             QStringList{"--from", "2024-06-01", "--to", "2024-06-30", "--json"},
         "the birth month (--month) must be 1 to 12"},
    };
    ExpectUsageErrors(cases);
}

QStringList Partner(const char* day, const char* month, const char* year) {
    return {"--partner-day", day, "--partner-month", month, "--partner-year", year};
}

// Both the span and the charts below use a partner born on the same day as the person, which gives
// a distance of 0 days and 100 in every cycle.
TEST_F(ToolDays, APartnersCompatibilityOnEveryLineTheSameEitherWay) {
    // 15 June 1990 and 20 September 1992 are 828 days apart: 36 physical cycles exactly (100),
    // 16 of 28 days on (12 from in phase: 100 * 4 / 28 = 14), 3 of 33 (100 * 27 / 33 = 82), and
    // the mean of the three is 65.
    const QJsonObject expected{
        {"physical", 100}, {"emotional", 14}, {"intellectual", 82}, {"overall", 65}};
    // Uses the same options as Chart, except that the birth date, the partner and the period month
    // vary, with period year 2000.
    const auto run = [](const char* d, const char* m, const char* y, QStringList partner,
                        const char* periodMonth) {
        return RunTool(Birth(d, m, y) + partner +
                       QStringList{"--name", "A", "--period-month", periodMonth, "--period-year",
                                   "2000", "--today", "2024-06-01", "--json"});
    };
    EXPECT_EQ(OnlyLine(run("15", "6", "1990", Partner("20", "9", "1992"), "3"))["compatibility"]
                  .toObject(),
              expected);
    // With the roles swapped the same 828 days separate the two births, so the result must be
    // identical; the partner month "06" shows that a leading zero is accepted.
    EXPECT_EQ(OnlyLine(run("20", "9", "1992", Partner("15", "06", "1990"), "3"))["compatibility"]
                  .toObject(),
              expected);
    // All twelve month lines must carry the same compatibility, since it depends only on the two
    // birth dates.
    const ToolRun months = run("15", "6", "1990", Partner("20", "9", "1992"), "99");
    ASSERT_EQ(months.exitCode, 0) << months.err.constData();
    for (const QByteArray& line : months.out.trimmed().split('\n')) {
        EXPECT_EQ(QJsonDocument::fromJson(line).object()["compatibility"].toObject(), expected);
    }
    const QJsonObject span =
        OnlyLine(RunTool(Span("2024-06-01", "2024-06-30") + Partner("15", "6", "1980")));
    EXPECT_EQ(span["compatibility"].toObject(),
              (QJsonObject{
                  {"physical", 100}, {"emotional", 100}, {"intellectual", 100}, {"overall", 100}}));
}

// A partner needs all three fields, each in range and written as digits; compatibility is only
// printed with --json; and in a batch the partner comes from columns, never from options.
TEST_F(ToolDays, RefusedPartners) {
    const QStringList chart = Chart("2", "1984");
    const std::pair<QStringList, const char*> cases[] = {
        {chart + QStringList{"--partner-day", "5", "--partner-year", "1990"},
         "the partner's birth date needs --partner-day, --partner-month and "
         "--partner-year: --partner-month is missing"},
        {chart + Partner("5", "13", "1990"),
         "the partner's birth month (--partner-month) must be 1 to 12"},
        {chart + Partner("32", "1", "1990"),
         "the partner's birth day (--partner-day) must be 1 to 31"},
        {chart + Partner("5", "1", "19900"), "--partner-year wants 1 to 4 digits, not '19900'"},
        {chart + Partner("5", "x", "1990"), "--partner-month wants 1 or 2 digits, not 'x'"},
        {chart + Partner("", "1", "1990"), "--partner-day wants 1 or 2 digits, not ''"},
        {Birth("15", "6", "1990") + Partner("20", "9", "1992") +
             QStringList{"--name", "A", "--period-month", "3", "--period-year", "2000", "-o",
                         "c.png"},
         "the partner's compatibility is printed with --json"},
        {QStringList{"--batch", "in.csv", "--json", "--partner-day", "5"},
         "--partner-day cannot be combined with --batch; give the column partner_day"},
    };
    ExpectUsageErrors(cases);
}

// Header columns may come in any order. Row 1 uses the same two birth dates as above, so its
// overall score is 65. Row 2 leaves all partner cells empty and gets a chart without
// compatibility. Rows 3 and 4 each fail on their own.
TEST_F(ToolDays, BatchRowsWithAndWithoutAPartner) {
    WriteFile(Path("in.csv"),
              "partner_year,day,month,year,name,period_month,period_year,partner_day,"
              "partner_month\n"
              "1992,15,6,1990,A,3,2000,20,9\n"
              ",15,6,1990,B,3,2000,,\n"
              "1992,15,6,1990,C,3,2000,,9\n"
              "1992,15,6,1990,D,3,2000,20,13\n");
    const ToolRun run =
        RunTool({"--batch", Path("in.csv"), "--today", "2024-06-01", "--json", "--jobs", "2"});
    // Exit code 1 marks failed rows, unlike 2 for usage errors. The good rows are still printed,
    // in row order, despite running with two jobs.
    EXPECT_EQ(run.exitCode, 1);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << run.out.constData();
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    // Rows are counted from 1, starting with the first line after the header.
    EXPECT_EQ(first["row"].toInt(), 1);
    EXPECT_EQ(first["compatibility"].toObject()["overall"].toInt(), 65);
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(second["row"].toInt(), 2);
    EXPECT_FALSE(second.contains("compatibility"));
    EXPECT_TRUE(second.contains("critical_days"));
    EXPECT_TRUE(run.err.contains(
        "row 3: the partner's birth date needs partner_day, partner_month and partner_year: "
        "partner_day is missing"))
        << run.err.constData();
    EXPECT_TRUE(
        run.err.contains("row 4: the partner's birth month (partner_month) must be 1 to 12"))
        << run.err.constData();
}

// A header naming only some of the partner's columns is refused for the whole file, before any row
// is printed.
TEST_F(ToolDays, ABatchHeaderWithPartOfThePartnersColumns) {
    WriteFile(Path("in.csv"),
              "day,month,year,name,period_month,period_year,partner_day\n15,6,1990,A,3,2000,20\n");
    const ToolRun run = RunTool({"--batch", Path("in.csv"), "--json"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("the header lacks the columns partner_month, partner_year"))
        << run.err.constData();
}

// Checks that --help mentions each partner option, --from and --to, and the batch column
// partner_day.
TEST_F(ToolDays, HelpNamesTheNewOptions) {
    const ToolRun run = RunTool({"--help"});
    for (const char* option :
         {"--partner-day", "--partner-month", "--partner-year", "--from", "--to", "partner_day"}) {
        EXPECT_TRUE(run.out.contains(option)) << option;
    }
}

}  // namespace
