// Batch files as other programs write them: Python's csv module and R with byte-order marks and
// quoted headers, a Windows-1250 export, and fields holding control bytes that must not reach
// the terminal raw.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/tools/tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ToolRun;

class Encodings : public bio::test::ToolTest {
  protected:
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ToolRun Batch(const QString& csv) {
        return RunTool({"--batch", Path(csv), "--today", "2024-06-01", "-o", Path("c{n}.png")});
    }
    // The usual request (born 15.6.1980, "Ab Cd" née "Ef", March 2000) as a single run.
    QByteArray Single() {
        const ToolRun run = RunTool(Request() << "-o" << Path("single.png"));
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        return Read("single.png");
    }
};

struct PythonCase {
    const char* what;
    const char* writer;  // the arguments of csv.writer after the file
    const char* encoding;
};

void PrintTo(const PythonCase& c, std::ostream* os) {
    *os << c.what;
}

class PythonCsv : public Encodings, public testing::WithParamInterface<PythonCase> {};

TEST_P(PythonCsv, IsReadAsTheSingleRun) {
    const PythonCase& c = GetParam();
    const ToolRun python = RunShell(
        QStringLiteral("python3 - <<'PY'\n"
                       "import csv\n"
                       "with open('in.csv', 'w', encoding='%1', newline='') as f:\n"
                       "    w = csv.writer(f%2)\n"
                       "    w.writerow(['day', 'month', 'year', 'name', 'maiden', 'period_month', "
                       "'period_year'])\n"
                       "    w.writerow([15, 6, 1980, 'Ab Cd', 'Ef', 3, 2000])\n"
                       "PY\n")
            .arg(QString::fromLatin1(c.encoding), QString::fromLatin1(c.writer)),
        dir_.path());
    ASSERT_EQ(python.exitCode, 0) << python.err.constData();
    const ToolRun run = Batch("in.csv");
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(Read("c1.png"), Single());
}

INSTANTIATE_TEST_SUITE_P(
    Writers, PythonCsv,
    testing::Values(PythonCase{"quote_all_with_bom", ", quoting=csv.QUOTE_ALL", "utf-8-sig"},
                    PythonCase{"quote_nonnumeric_with_bom", ", quoting=csv.QUOTE_NONNUMERIC",
                               "utf-8-sig"},
                    PythonCase{"quote_minimal_with_bom", "", "utf-8-sig"},
                    PythonCase{"quote_all_without_bom", ", quoting=csv.QUOTE_ALL", "utf-8"},
                    PythonCase{"unix_dialect_with_bom", ", dialect='unix'", "utf-8-sig"}),
    [](const testing::TestParamInfo<PythonCase>& param) { return std::string(param.param.what); });

// R's write.csv(fileEncoding = "UTF-8-BOM") quotes the texts, not the numbers; without
// row.names = FALSE it adds a first column of row names under the header "".
TEST_F(Encodings, FilesAsRWritesThem) {
    const QByteArray header =
        "\"day\",\"month\",\"year\",\"name\",\"maiden\",\"period_month\",\"period_year\"\n";
    Write("plain.csv", "\xEF\xBB\xBF" + header + "15,6,1980,\"Ab Cd\",\"Ef\",3,2000\n");
    Write("named.csv", "\xEF\xBB\xBF\"\"," + header + "\"1\",15,6,1980,\"Ab Cd\",\"Ef\",3,2000\n");
    const QByteArray single = Single();
    for (const QString& csv : {QStringLiteral("plain.csv"), QStringLiteral("named.csv")}) {
        const ToolRun run = Batch(csv);
        EXPECT_EQ(run.exitCode, 0) << csv.toStdString() << run.err.constData();
        EXPECT_EQ(Read("c1.png"), single) << csv.toStdString();
        QFile::remove(Path("c1.png"));
    }
}

// Spreadsheets write the separator of their locale: Excel's "CSV UTF-8" in a Slovak locale a
// mark, semicolons and CR LF, LibreOffice semicolons or tabs as chosen; a name in quotes may hold
// the separator. Each is read as the single run.
TEST_F(Encodings, FilesAsSpreadsheetsWriteThemAreRead) {
    const struct {
        const char* what;
        QByteArray bytes;
    } files[] = {
        {"excel_slovak",
         "\xEF\xBB\xBF"
         "day;month;year;name;maiden;period_month;period_year\r\n"
         "15;6;1980;Ab Cd;Ef;3;2000\r\n"},
        {"libreoffice_semicolon_quoted",
         "\"day\";\"month\";\"year\";\"name\";\"maiden\";\"period_month\";\"period_year\"\n"
         "15;6;1980;\"Ab Cd\";\"Ef\";3;2000\n"},
        {"libreoffice_tab",
         "day\tmonth\tyear\tname\tmaiden\tperiod_month\tperiod_year\n"
         "15\t6\t1980\tAb Cd\tEf\t3\t2000\n"},
        {"comma_with_a_quoted_header_field",
         "day,month,year,name,\"maiden\",period_month,period_year\n15,6,1980,Ab Cd,Ef,3,2000\n"},
    };
    const QByteArray single = Single();
    for (const auto& file : files) {
        Write("in.csv", file.bytes);
        const ToolRun run = Batch("in.csv");
        EXPECT_EQ(run.exitCode, 0) << file.what << ": " << run.err.constData();
        EXPECT_EQ(Read("c1.png"), single) << file.what;
        QFile::remove(Path("c1.png"));
    }
    // A semicolon inside quotes is text, and the rest of the row still reads.
    Write("quoted.csv",
          "day;month;year;name;maiden;period_month;period_year\n15;6;1980;\"Ab; Cd\";Ef;3,2000\n");
    const ToolRun quoted =
        RunTool({"--batch", Path("quoted.csv"), "--today", "2024-06-01", "--json"});
    EXPECT_EQ(quoted.exitCode, 1);
    EXPECT_EQ(quoted.err, "biorhythm-render: row 1: has 6 fields, the header 7\n");
}

// What cannot be read is refused naming why: UTF-16 (Excel's "Unicode text", either byte
// order), and a header row again further down (two exports joined), its mark shown.
TEST_F(Encodings, FilesThatCannotBeReadSayWhy) {
    // The header of Excel's tab-separated text, as printf's escapes.
    const QString header =
        QStringLiteral("day\\tmonth\\tyear\\tname\\tmaiden\\tperiod_month\\tperiod_year\\r\\n");
    const ToolRun utf16 = RunShell(
        QStringLiteral("printf '%1' | iconv -f UTF-8 -t UTF-16LE | { printf '\\xff\\xfe'; cat; } "
                       ">le.csv && printf '%1' | iconv -f UTF-8 -t UTF-16 >native.csv && "
                       "printf '%1' | iconv -f UTF-8 -t UTF-16BE | { printf '\\xfe\\xff'; cat; } "
                       ">be.csv")
            .arg(header),
        dir_.path());
    ASSERT_EQ(utf16.exitCode, 0) << utf16.err.constData();
    for (const char* name : {"le.csv", "native.csv", "be.csv"}) {
        const ToolRun run = Batch(QString::fromLatin1(name));
        EXPECT_EQ(run.exitCode, 2) << name;
        EXPECT_EQ(run.err, "biorhythm-render: " + Path(name).toUtf8() +
                               ": the file is UTF-16 text, not UTF-8; convert it first, e.g. "
                               "iconv -f UTF-16 -t UTF-8\nTry 'biorhythm-render --help'.\n")
            << name;
    }
    const QByteArray comma = "day,month,year,name,maiden,period_month,period_year\r\n";
    Write("joined.csv", "\xEF\xBB\xBF" + comma + "15,6,1980,Ab Cd,Ef,3,2000\r\n\xEF\xBB\xBF" +
                            comma + "15,6,1980,Ab Cd,Ef,4,2000\r\n");
    const ToolRun joined = Batch("joined.csv");
    EXPECT_EQ(joined.exitCode, 1);
    EXPECT_EQ(joined.err, "biorhythm-render: row 2: day wants 1 or 2 digits, not '\\ufeffday'\n");
    EXPECT_TRUE(QFileInfo::exists(Path("c3.png")));
}

// A CR alone inside an unquoted field is no line end: it stays in its field (a name keeps it,
// a number with it is refused), and every later row keeps its number, its file and its JSON
// row. A file whose lines all end in a CR alone (old Macintosh text) is still read by lines.
TEST_F(Encodings, ACarriageReturnAloneInAFieldRenumbersNothing) {
    const QByteArray header = "day,month,year,name,maiden,period_month,period_year";
    const QByteArray usual = "15,6,1980,Ab Cd,Ef,3,2000";
    const struct {
        const char* what;
        QByteArray csv;
        QByteArray err;  // the refused rows
        QList<int> json;
    } cases[] = {
        {"in a name",
         header + "\r\n15,6,1980,Bela\rX,,3,2000\r\n" + usual + "\r\n" + usual + "\n",
         "",
         {1, 2, 3}},
        {"at a name's end",
         header + "\n15,6,1980,Bela\r,,3,2000\n" + usual + "\n" + usual + "\n",
         "",
         {1, 2, 3}},
        {"in a number",
         header + "\n1\r5,6,1980,Bela,,3,2000\n" + usual + "\n" + usual + "\n",
         "biorhythm-render: row 1: day wants 1 or 2 digits, not '1\\x0d5'\n",
         {2, 3}},
        {"alone on a line",
         header + "\n" + usual + "\n\r\n" + usual + "\n" + usual + "\n",
         "",
         {1, 2, 3}},
        {"in quotes",
         header + "\n15,6,1980,\"Be\rla\",,3,2000\n" + usual + "\n" + usual + "\n",
         "",
         {1, 2, 3}},
        {"old Macintosh lines",
         header + "\r" + usual + "\r" + usual + "\r" + usual + "\r",
         "",
         {1, 2, 3}},
    };
    const QByteArray single = Single();
    for (const auto& c : cases) {
        for (const QString& name : Files()) {
            if (name.startsWith(QLatin1Char('c'))) {
                QFile::remove(Path(name));
            }
        }
        Write("in.csv", c.csv);
        const ToolRun run = RunTool(
            {"--batch", Path("in.csv"), "--today", "2024-06-01", "--json", "-o", Path("c{n}.png")});
        EXPECT_EQ(run.exitCode, c.err.isEmpty() ? 0 : 1) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
        QList<int> rows;
        for (const QByteArray& line : run.out.split('\n')) {
            if (!line.isEmpty()) {
                rows << QJsonDocument::fromJson(line).object()["row"].toInt();
            }
        }
        EXPECT_EQ(rows, c.json) << c.what;
        EXPECT_EQ(Read("c3.png"), single) << c.what << ": row 3 is the usual request";
        EXPECT_FALSE(QFileInfo::exists(Path("c4.png"))) << c.what;
    }
}

// The separator is the one that gives the header the columns a chart needs, so that an ignored
// column may hold another separator in its name, and the header may be longer than any buffer.
// Where none gives them, the message says which separator was read. A UTF-16 file without a
// byte-order mark is named as UTF-16 too.
TEST_F(Encodings, TheSeparatorIsTheOneThatGivesTheColumns) {
    const QByteArray single = Single();
    const QByteArray longName(200000, 'x');
    const struct {
        const char* what;
        QByteArray csv;
    } read[] = {
        {"a comma in an ignored column of a semicolon file",
         "day;month;year;name;maiden;Poznamka, ine;period_month;period_year\n"
         "15;6;1980;Ab Cd;Ef;x, y;3;2000\n"},
        {"a semicolon in an ignored column of a comma file",
         "note;x,day,month,year,name,maiden,period_month,period_year\nn;x,15,6,1980,Ab "
         "Cd,Ef,3,2000\n"},
        {"commas and semicolons in an ignored column of a tab file",
         "a,b;c\tday\tmonth\tyear\tname\tmaiden\tperiod_month\tperiod_year\n"
         "1,2;3\t15\t6\t1980\tAb Cd\tEf\t3\t2000\n"},
        {"a header longer than a read",
         longName + ";day;month;year;name;maiden;period_month;period_year\r\n"
                    "1;15;6;1980;Ab Cd;Ef;3;2000\r\n"},
    };
    for (const auto& c : read) {
        Write("in.csv", c.csv);
        const ToolRun run = Batch("in.csv");
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err.constData();
        EXPECT_EQ(Read("c1.png"), single) << c.what;
        QFile::remove(Path("c1.png"));
    }
    const struct {
        const char* what;
        QByteArray csv;
        const char* message;
    } refused[] = {
        {"semicolons", "day;month;year;name;Poznamka, ine;period_month\n",
         "the header lacks the column period_year (read as separated by semicolons)"},
        {"tabs", "day\tmonth\tname\n",
         "the header lacks the columns year, period_month, "
         "period_year (read as separated by tabs)"},
        {"nothing", "day\n",
         "the header lacks the columns month, year, name, period_month, "
         "period_year (read as separated by commas)"},
        {"UTF-16LE without a mark", QByteArray("d\0a\0y\0,\0m\0o\0n\0t\0h\0\n\0", 20),
         "the file is UTF-16 text, not UTF-8; convert it first, e.g. iconv -f UTF-16 -t UTF-8"},
        {"UTF-16BE without a mark", QByteArray("\0d\0a\0y\0,\0m\0o\0n\0t\0h\0\n", 20),
         "the file is UTF-16 text, not UTF-8; convert it first, e.g. iconv -f UTF-16 -t UTF-8"},
    };
    for (const auto& c : refused) {
        Write("in.csv", c.csv);
        const ToolRun run = Batch("in.csv");
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_EQ(run.err, "biorhythm-render: " + Path("in.csv").toUtf8() + ": " + c.message +
                               "\nTry 'biorhythm-render --help'.\n")
            << c.what;
    }
}

TEST_F(Encodings, RowsThatAreNotUtf8AreRefusedNamingTheColumnAndTheRestDrawn) {
    Write("export.csv",
          "day,month,year,name,maiden,period_month,period_year\n"
          "15,6,1980,Ab Cd,Ef,3,2000\n"
          "15,6,1980,Nov\xe1k,,3,2000\n"
          "15,6,1980,Eva,Kov\xe1\xe8ov\xe1,3,2000\n"
          "15,6,1980,Ab Cd,Ef,4,2000\n");
    const ToolRun run = Batch("export.csv");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(
        run.err,
        "biorhythm-render: row 2: the column name is not UTF-8 text: 'Nov\\xe1k'; convert "
        "the file first, e.g. iconv -f WINDOWS-1250 -t UTF-8\n"
        "biorhythm-render: row 3: the column maiden is not UTF-8 text: 'Kov\\xe1\\xe8ov\\xe1'; "
        "convert the file first, e.g. iconv -f WINDOWS-1250 -t UTF-8\n");
    EXPECT_EQ(Files(), (QStringList{"c1.png", "c4.png", "export.csv"}));

    // The hint works: the converted file draws every row, the name as the same name given as
    // an argument draws it.
    const ToolRun converted = RunShell(
        QStringLiteral("iconv -f WINDOWS-1250 -t UTF-8 export.csv >utf8.csv && \"$TOOL\" "
                       "--batch utf8.csv --today 2024-06-01 -o u{n}.png && "
                       "LC_ALL=C.UTF-8 \"$TOOL\" --day 15 --month 6 --year 1980 --name "
                       "$'Nov\\xc3\\xa1k' --period-month 3 --period-year 2000 --today 2024-06-01 "
                       "-o single.png && cmp u2.png single.png"),
        dir_.path());
    EXPECT_EQ(converted.exitCode, 0) << converted.err.constData() << converted.out.constData();
    EXPECT_TRUE(QFileInfo::exists(Path("u3.png")));
}

TEST_F(Encodings, ControlBytesInFieldsAndArgumentsAreEscapedInMessages) {
    // A field that would retitle the terminal, one with a NUL, and the same in an argument.
    QByteArray csv =
        "day,month,year,name,maiden,period_month,period_year\n"
        "\"1\x1b]0;owned\x07\",6,1980,Ab,,3,2000\n"
        "\"2";
    csv += '\0';
    csv += "x\x1b[2J\",6,1980,Ab,,3,2000\n";
    Write("hostile.csv", csv);
    const ToolRun run = Batch("hostile.csv");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "biorhythm-render: row 1: day wants 1 or 2 digits, not '1\\x1b]0;owned\\x07'\n"
              "biorhythm-render: row 2: day wants 1 or 2 digits, not '2\\x00x\\x1b[2J'\n");

    const ToolRun argument = RunShell(
        QStringLiteral("\"$TOOL\" --day 15 --month 6 --year 1980 --name Ab --period-month 3 "
                       "--period-year 2000 -o $'\\e]0;owned\\a/c.png'"),
        dir_.path());
    EXPECT_EQ(argument.exitCode, 1);
    EXPECT_EQ(argument.err,
              "biorhythm-render: Cannot create file \\x1b]0;owned\\x07/c.png: No such file or "
              "directory\n");
}

}  // namespace
