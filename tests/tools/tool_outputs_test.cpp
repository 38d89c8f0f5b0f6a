// Where biorhythm-render's charts go: files of each format, standard output, and every way a
// write can fail without losing a file or claiming success.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "tests/support/render_helpers.h"
#include "tests/tools/tool_run.h"

namespace {

using bio::test::Request;
using bio::test::RunShell;
using bio::test::RunTool;
using bio::test::ShellRequest;
using bio::test::ToolRun;
using ToolOutputs = bio::test::ToolTest;

// Each case pairs the file extension that picks a format with the name --format takes for it, and
// the bytes every file of that format must start with.
struct FormatCase {
    const char* extension;
    const char* format;
    QByteArray magic;
};

// GoogleTest prints a parameter through this overload in failure messages; only the format name is
// shown.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.format;
}

// The JPEG case has the extension "jpg" but the --format name "jpeg", so tests that build file
// names and tests that pass --format exercise different spellings.
const FormatCase kFormats[] = {
    {"png", "png", "\x89PNG\r\n"}, {"jpg", "jpeg", "\xff\xd8\xff"}, {"pdf", "pdf", "%PDF-"}};

// File appends the current parameter's extension to a base name, so "c" under the png case becomes
// "c.png"; tests pass it through Path for the tool and give it bare to Read and Files.
class EveryFormat : public bio::test::ToolTest, public testing::WithParamInterface<FormatCase> {
  protected:
    QString File(const char* base) const {
        return QString::fromLatin1(base) + QLatin1Char('.') + GetParam().extension;
    }
};

// The same request is rendered twice, once into a file named by its extension and once to standard
// output with --format, and the two byte strings must be equal.
TEST_P(EveryFormat, FileAndStandardOutputGetTheSameBytes) {
    const FormatCase& c = GetParam();
    const ToolRun toFile = RunTool(Request() << "-o" << Path(File("c")));
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.constData();
    const QByteArray written = Read(File("c"));
    EXPECT_TRUE(written.startsWith(c.magic));
    // "-" has no extension, so --format is the only thing that names the format here.
    const ToolRun toStdout = RunTool(Request() << "-o"
                                               << "-"
                                               << "--format" << c.format);
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err.constData();
    // Whole bytes, the PDF's too: --today pins its creation date.
    EXPECT_EQ(toStdout.out, written);
    // Only the first run's file is in the folder: the standard output run creates no file and no
    // staged file stays behind.
    EXPECT_EQ(Files(), QStringList{File("c")});
}

// ".dat" names no known format, so the chart can only have the right leading bytes if --format
// decided it.
TEST_P(EveryFormat, FormatOptionOverridesTheExtension) {
    const ToolRun run =
        RunTool(Request() << "-o" << Path("chart.dat") << "--format" << GetParam().format);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(Read("chart.dat").startsWith(GetParam().magic));
}

TEST_P(EveryFormat, ShortWriteKeepsTheOldFileAndFails) {
    // An existing file with known content, which a failed replacement must leave untouched.
    QFile old(Path(File("keep")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old chart");
    old.close();
    // Every write past 1 KiB fails as on a full disk.
    const ToolRun run = RunShell(QStringLiteral("ulimit -f 1; trap '' XFSZ; \"$TOOL\" %1 -o %2")
                                     .arg(ShellRequest(), File("keep")),
                                 dir_.path());
    // The shell ignores SIGXFSZ before running the tool, and ignored dispositions are inherited
    // across exec, so the oversized write returns an error instead of killing the process; the
    // tool must then exit 1.
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.err.contains("Cannot write file")) << run.err.constData();
    // The old bytes survive, which holds only if the chart is written somewhere else and takes the
    // file's place after the write succeeded.
    EXPECT_EQ(Read(File("keep")), "the old chart");
    // Apart from the kept file, the folder is empty, so the failed staged write was removed.
    EXPECT_EQ(Files(), QStringList{File("keep")}) << "no temporary file is left";
}

// The target is a character device node and a symbolic link to it; writing a chart must refuse
// both instead of renaming over them.
TEST_P(EveryFormat, DeviceNodesAreNeverReplaced) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "mknod needs root";
    }
    const QByteArray device = QFile::encodeName(Path(File("dev")));
    ASSERT_EQ(mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_TRUE(QFile::link(Path(File("dev")), Path(File("link"))));
    // For each name the run fails with "Cannot create file", and afterwards the node is still a
    // character device and the link still a link, so neither was replaced.
    for (const char* target : {"dev", "link"}) {
        const ToolRun run = RunTool(Request() << "-o" << Path(File(target)));
        EXPECT_EQ(run.exitCode, 1) << target;
        EXPECT_TRUE(run.err.contains("Cannot create file")) << run.err.constData();
        struct stat info;
        ASSERT_EQ(stat(device.constData(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << target;
        EXPECT_TRUE(QFileInfo(Path(File("link"))).isSymLink());
    }
}

// The old file gets mode 0640 and, when the test runs as root, another owner and group, which only
// root may set; a replaced chart must keep all three.
TEST_P(EveryFormat, ReplacedFileKeepsItsModeAndOwner) {
    const QByteArray path = QFile::encodeName(Path(File("owned")));
    QFile old(Path(File("owned")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_EQ(chmod(path.constData(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path.constData(), 65534, 65534), 0);
    }
    const ToolRun run = RunTool(Request() << "-o" << Path(File("owned")));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    struct stat info;
    ASSERT_EQ(stat(path.constData(), &info), 0);
    // Masking with 07777 compares the permission bits together with the setuid, setgid and sticky
    // bits, and leaves out the file type bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
    EXPECT_TRUE(Read(File("owned")).startsWith(GetParam().magic));
}

// 251 letters, a dot and a three-letter extension make 255 bytes, the usual longest single name on
// Linux file systems; each of the three extensions has three letters, so the assertion holds for
// every case.
TEST_P(EveryFormat, LongestFileNameWorks) {
    const QString name = QString(251, QLatin1Char('n')) + QLatin1Char('.') + GetParam().extension;
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    const ToolRun run = RunTool(Request() << "-o" << Path(name));
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The folder holds the chart alone, so writing under the longest name leaves no other entry.
    EXPECT_EQ(Files(), QStringList{name});
}

// The generator names each instantiation after the format, giving test names ending in png, jpeg
// and pdf.
INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatCase>& param) {
                             return std::string(param.param.format);
                         });

TEST_F(ToolOutputs, ExtensionsInAnyCaseChooseTheFormat) {
    // Mixed and upper case spellings, including "Jpeg", must still select the format; only a short
    // prefix of each signature is checked.
    for (const auto& [name, magic] :
         {std::pair{"a.PNG", QByteArray("\x89PNG")}, std::pair{"b.Jpeg", QByteArray("\xff\xd8")},
          std::pair{"c.JPG", QByteArray("\xff\xd8")}, std::pair{"d.PdF", QByteArray("%PDF")}}) {
        const ToolRun run = RunTool(Request() << "-o" << Path(name));
        ASSERT_EQ(run.exitCode, 0) << name << run.err.constData();
        EXPECT_TRUE(Read(name).startsWith(magic)) << name;
    }
}

// The standard output bytes are decoded as a PNG and compared pixel by pixel with an in-process
// rendering of the same fields, after both are in RGB32.
TEST_F(ToolOutputs, PngOnStandardOutputIsTheChart) {
    const ToolRun run = RunTool(Request() << "-o"
                                          << "-"
                                          << "--format"
                                          << "png");
    ASSERT_EQ(run.exitCode, 0);
    const auto expected = bio::test::Render({"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"});
    EXPECT_EQ(QImage::fromData(run.out).convertToFormat(QImage::Format_RGB32), expected.image);
}

// Each tail sends standard output either to a device that reports a full disk or to a closed
// descriptor, for the JSON output and for chart bytes alike.
TEST_F(ToolOutputs, StandardOutputThatCannotBeWrittenFailsSayingWhy) {
    for (const auto& [tail, reason] :
         {std::pair{"--json >/dev/full", "No space left on device"},
          std::pair{"--json >&-", "Bad file descriptor"},
          std::pair{"-o - --format png >/dev/full", "No space left on device"},
          std::pair{"-o - --format pdf >&-", "Bad file descriptor"}}) {
        const ToolRun run = RunShell(
            QStringLiteral("\"$TOOL\" %1 %2").arg(ShellRequest(), QString::fromLatin1(tail)),
            dir_.path());
        // The exact message adds the system's words for the error after "Cannot write standard
        // output: ", and the exit status is 1.
        EXPECT_EQ(run.exitCode, 1) << tail;
        EXPECT_EQ(run.err,
                  QByteArray("biorhythm-render: Cannot write standard output: ") + reason + "\n")
            << tail;
    }
    // None of these runs write into the folder, even though each one failed.
    EXPECT_TRUE(Files().isEmpty());
}

// Every failed write names the file and adds the system's reason; the window shows the same
// message without it.
struct WriteFailure {
    // The case's name, used for the instantiated test and in failure output.
    const char* what;
    const char* setup;  // shell commands run first in the test's folder
    const char* name;   // the -o file
    // The text expected after the file name in the error message: usually the system's own words,
    // except for the FIFO case.
    const char* reason;
};

void PrintTo(const WriteFailure& c, std::ostream* os) {
    *os << c.what;
}

class WriteFailures : public bio::test::ToolTest,
                      public testing::WithParamInterface<WriteFailure> {};

// The shell makes the folder enterable, then, when running as root, prefixes the tool with setpriv
// so that permission checks apply; if that user cannot execute the tool or enter the folder, it
// exits 77.
TEST_P(WriteFailures, SayWhyInTheSystemsWords) {
    const WriteFailure& c = GetParam();
    // Root may write anywhere: the permission case runs as nobody then.
    const ToolRun run = RunShell(
        QStringLiteral("chmod 755 .; as=(); [ \"$(id -u)\" = 0 ] && as=(setpriv --reuid=65534 "
                       "--regid=65534 --clear-groups); \"${as[@]}\" test -x \"$TOOL\" -a -x . "
                       "|| exit 77; %1; \"${as[@]}\" \"$TOOL\" %2 -o '%3'")
            .arg(QString::fromLatin1(c.setup), ShellRequest(), QString::fromLatin1(c.name)),
        dir_.path());
    // 77 is the status the shell script reserves for "cannot run as the unprivileged user", so it
    // means a skip, not a failure.
    if (run.exitCode == 77) {
        GTEST_SKIP() << "nobody cannot reach the tool or the test's folder from here";
    }
    EXPECT_EQ(run.exitCode, 1);
    // The whole of standard error is compared, so the message must be exactly one line naming the
    // -o file as given.
    EXPECT_EQ(run.err, QStringLiteral("biorhythm-render: Cannot create file %1: %2\n")
                           .arg(QString::fromLatin1(c.name), QString::fromLatin1(c.reason))
                           .toUtf8());
    // A name starting with ".bio-" would be a leftover staged file; no such name may remain after
    // any of these failures.
    for (const QString& name : Files()) {
        EXPECT_FALSE(name.startsWith(QLatin1String(".bio-"))) << name.toStdString();
    }
}

// 300 letters plus ".png" is 304 bytes, over the 255 that one name may hold; it lives at namespace
// scope because the case keeps only its c_str() pointer, which must stay valid while the tests
// run.
const std::string kLongName = std::string(300, 'n') + ".png";

// The setup is the shell's "true" where no preparation is needed; the link case is a symbolic link
// that points to itself.
INSTANTIATE_TEST_SUITE_P(
    Reasons, WriteFailures,
    testing::Values(
        WriteFailure{"missing_folder", "true", "no/such/c.png", "No such file or directory"},
        WriteFailure{"no_permission", "mkdir ro; chmod 555 ro", "ro/c.png", "Permission denied"},
        WriteFailure{"folder", "mkdir d.png", "d.png", "Is a directory"},
        WriteFailure{"fifo", "mkfifo f.png", "f.png", "it is a fifo, not a regular file"},
        WriteFailure{"link_loop", "ln -s loop.png loop.png", "loop.png",
                     "Too many levels of symbolic links"},
        WriteFailure{"name_too_long", "true", kLongName.c_str(), "File name too long"}),
    [](const testing::TestParamInfo<WriteFailure>& param) {
        return std::string(param.param.what);
    });

// With --today the PDF is dated that day at midnight UTC, else SOURCE_DATE_EPOCH; in any time
// zone, on standard output as in a file, the same bytes.
struct PdfDateCase {
    // The case's name, used for the instantiated test.
    const char* what;
    const char* environment;  // shell assignments
    bool today;               // --today 2024-06-01
    const char* created;      // as pdfinfo -isodates shows it
};

void PrintTo(const PdfDateCase& c, std::ostream* os) {
    *os << c.what;
}

class PdfDates : public bio::test::ToolTest, public testing::WithParamInterface<PdfDateCase> {};

// Dropping the last two words of the request relies on Request ending with --today and its date.
TEST_P(PdfDates, AreTheDayAskedForAndGiveTheSameBytes) {
    const PdfDateCase& c = GetParam();
    QStringList request = Request();
    if (!c.today) {
        request = request.mid(0, request.size() - 2);  // drops --today
    }
    // Each word is put in single quotes to form a bash array, so no word of the request may
    // contain a single quote.
    QStringList words;
    for (const QString& word : request) {
        words << QLatin1Char('\'') + word + QLatin1Char('\'');
    }
    // Under set -e any failing step ends the shell with a non-zero status; the one second sleep
    // between the two runs means a clock-based date would differ and cmp would catch it, qpdf
    // checks the file's structure, and sed prints only the creation date pdfinfo reports.
    const ToolRun run = RunShell(
        QStringLiteral("set -e; export %1; R=(%2); \"$TOOL\" \"${R[@]}\" -o a.pdf; sleep 1; "
                       "\"$TOOL\" \"${R[@]}\" -o - --format pdf >b.pdf; cmp a.pdf b.pdf; "
                       "qpdf --check a.pdf >/dev/null; pdfinfo -isodates a.pdf | "
                       "sed -n 's/^CreationDate: *//p'")
            .arg(QString::fromLatin1(c.environment), words.join(QLatin1Char(' '))),
        dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray(c.created) + "\n");
}

// Bratislava is not at UTC, yet --today still gives midnight UTC; 1700000000 seconds is
// 2023-11-14T22:13:20Z; and with both given, --today wins over the variable.
INSTANTIATE_TEST_SUITE_P(
    Days, PdfDates,
    testing::Values(
        PdfDateCase{"today_utc", "TZ=UTC", true, "2024-06-01T00:00:00Z"},
        PdfDateCase{"today_bratislava", "TZ=Europe/Bratislava", true, "2024-06-01T00:00:00Z"},
        PdfDateCase{"source_date_epoch", "TZ=Europe/Bratislava SOURCE_DATE_EPOCH=1700000000", false,
                    "2023-11-14T22:13:20Z"},
        PdfDateCase{"today_before_source_date_epoch", "TZ=UTC SOURCE_DATE_EPOCH=1700000000", true,
                    "2024-06-01T00:00:00Z"}),
    [](const testing::TestParamInfo<PdfDateCase>& param) { return std::string(param.param.what); });

// A day given, by --today or SOURCE_DATE_EPOCH, makes every file of a request the same in every
// time zone: one with a half or three-quarter hour offset, one behind UTC, UTC itself.
struct ZoneCase {
    // The case's name, used for the instantiated test.
    const char* what;
    const char* environment;  // shell assignments before the tool
    const char* options;      // after the request
    const char* extension;
};

void PrintTo(const ZoneCase& c, std::ostream* os) {
    *os << c.what;
}

class TimeZones : public bio::test::ToolTest, public testing::WithParamInterface<ZoneCase> {};

// The script keeps the request's first fourteen words, dropping the request's own --today, and
// appends the case's options. It writes the chart and the JSON for each zone, turning "/" into "_"
// in the names (Asia/Kathmandu becomes Asia_Kathmandu), then compares each zone's files with
// UTC's.
TEST_P(TimeZones, GiveTheSameFile) {
    const ZoneCase& c = GetParam();
    const ToolRun run = RunShell(
        QStringLiteral("set -e; R=(%1); R=(\"${R[@]:0:14}\" %3); for z in UTC Asia/Kathmandu "
                       "America/St_Johns; do TZ=$z %2 \"$TOOL\" \"${R[@]}\" -o ${z//\\//_}.%4 "
                       "--json >${z//\\//_}.json; done; for f in %4 json; do cmp UTC.$f "
                       "Asia_Kathmandu.$f; cmp UTC.$f America_St_Johns.$f; done")
            .arg(ShellRequest(), QString::fromLatin1(c.environment), QString::fromLatin1(c.options),
                 QString::fromLatin1(c.extension)),
        dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
}

// SOURCE_DATE_EPOCH=1 next to --today shows that the option decides; 1717284600 falls late on 1
// June in UTC, where some of these zones are already on the next day.
INSTANTIATE_TEST_SUITE_P(
    Days, TimeZones,
    testing::Values(ZoneCase{"today_pdf", "", "--today 2024-06-01", "pdf"},
                    ZoneCase{"today_before_source_date_epoch", "SOURCE_DATE_EPOCH=1",
                             "--today 2024-06-01", "pdf"},
                    ZoneCase{"source_date_epoch_pdf", "SOURCE_DATE_EPOCH=1717284600", "", "pdf"},
                    ZoneCase{"source_date_epoch_png", "SOURCE_DATE_EPOCH=1717284600", "", "png"}),
    [](const testing::TestParamInfo<ZoneCase>& param) { return std::string(param.param.what); });

// SOURCE_DATE_EPOCH stands for the clock: the chart counts to its day in UTC, as --today of that
// day would (23:30 UTC on 1 June 2024 is already 2 June in Kathmandu).
TEST_F(ToolOutputs, SourceDateEpochIsTheDayOfProcessing) {
    // The first run uses the request's own --today, while the second drops it and sets the clock
    // by the variable in Kathmandu; both the PNG and the JSON must match byte for byte.
    const ToolRun run = RunShell(
        QStringLiteral("set -e; R=(%1); \"$TOOL\" \"${R[@]}\" -o today.png --json >today.json; "
                       "R=(\"${R[@]:0:14}\"); TZ=Asia/Kathmandu SOURCE_DATE_EPOCH=1717284600 "
                       "\"$TOOL\" \"${R[@]}\" -o epoch.png --json >epoch.json; cmp today.png "
                       "epoch.png; cmp today.json epoch.json; cat epoch.json")
            .arg(ShellRequest()),
        dir_.path());
    EXPECT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    // The JSON is printed and checked for a key, so the comparison cannot pass on two empty
    // outputs.
    EXPECT_TRUE(run.out.contains("\"day_of_life\"")) << run.out.constData();
}

TEST_F(ToolOutputs, MalformedSourceDateEpochIsAUsageError) {
    const ToolRun run = RunTool(Request() << "-o" << Path("c.pdf"), {{"SOURCE_DATE_EPOCH", "1e9"}});
    // Because --today is given, a value like "1e9" in the variable must not even be parsed.
    EXPECT_EQ(run.exitCode, 0) << "--today decides, the variable is not read";
    const QStringList request = Request();
    const ToolRun without = RunTool(request.mid(0, request.size() - 2) << "-o" << Path("d.pdf"),
                                    {{"SOURCE_DATE_EPOCH", "1e9"}});
    // Without --today the malformed value is a usage error: exit 2, one line naming the value, and
    // the pointer to --help.
    EXPECT_EQ(without.exitCode, 2);
    EXPECT_EQ(without.err,
              "biorhythm-render: SOURCE_DATE_EPOCH wants seconds since 1970 as 'date +%s' prints "
              "them, not '1e9'\nTry 'biorhythm-render --help'.\n");
    // A line feed after the digits, as `$(date +%s)` strips and a file read whole keeps, and the
    // spaces that a reading of numbers would skip.
    for (const char* value : {"1700000000\n", " 1700000000", "1700000000 ", "1700000000\r\n"}) {
        const ToolRun tail = RunTool(request.mid(0, request.size() - 2) << "-o" << Path("e.pdf"),
                                     {{"SOURCE_DATE_EPOCH", QString::fromLatin1(value)}});
        EXPECT_EQ(tail.exitCode, 2) << value;
        EXPECT_TRUE(
            tail.err.startsWith("biorhythm-render: SOURCE_DATE_EPOCH wants seconds since "
                                "1970 as 'date +%s' prints them, not '"))
            << tail.err.constData();
        // Each refused value leaves no file, so the variable is checked before anything is
        // written.
        EXPECT_FALSE(QFileInfo::exists(Path("e.pdf")));
    }
}

// The offscreen platform keeps nothing in a runtime folder: without an XDG_RUNTIME_DIR it may
// use, a run leaves no runtime-USER folder in TMPDIR and says nothing of one, also where TMPDIR
// cannot hold it.
TEST_F(ToolOutputs, NoRuntimeFolderIsLeftOrMentioned) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("tmp")));
    QFile file(Path("in.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A one-row CSV for the batch form of the run, with the same header the batch reads.
    file.write("day,month,year,name,maiden,period_month,period_year\n15,6,1980,Ab Cd,Ef,3,2000\n");
    file.close();
    // A plain file, used as an XDG_RUNTIME_DIR that cannot be a folder.
    ASSERT_TRUE(QFile(Path("not-a-folder")).open(QIODevice::WriteOnly));
    const struct {
        const char* what;
        QString runtime;  // XDG_RUNTIME_DIR, none when empty
        QString temporary;
    } cases[] = {
        {"no XDG_RUNTIME_DIR", {}, Path("tmp")},
        {"an XDG_RUNTIME_DIR that is a file", Path("not-a-folder"), Path("tmp")},
        {"an XDG_RUNTIME_DIR that is missing", Path("missing/runtime"), Path("tmp")},
        {"a TMPDIR where no folder can be made", {}, QStringLiteral("/proc")},
    };
    for (const auto& c : cases) {
        // Each environment is tried with a single chart and with a batch.
        for (const QStringList& arguments : {Request() << "-o" << Path("c.png"),
                                             QStringList{"--batch", Path("in.csv"), "--today",
                                                         "2024-06-01", "-o", Path("c{n}.png")}}) {
            const ToolRun run =
                RunTool(arguments,
                        {{"LC_ALL", "C"}, {"XDG_RUNTIME_DIR", c.runtime}, {"TMPDIR", c.temporary}});
            EXPECT_EQ(run.exitCode, 0) << c.what;
            EXPECT_EQ(run.err, "") << c.what;
            // The temporary folder must stay empty, hidden entries included, so no runtime folder
            // was created in it.
            EXPECT_EQ(
                QDir(Path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList())
                << c.what;
        }
    }
    // The missing XDG_RUNTIME_DIR path was not created by any run.
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
}

TEST_F(ToolOutputs, FileNamesTheLocaleCannotCarryAreRefused) {
    // Bash's $'...' quoting passes two raw bytes that are not valid text in the locale's encoding
    // as the file name.
    const ToolRun run = RunShell(
        QStringLiteral("\"$TOOL\" %1 -o $'\\xff\\xfe.png'").arg(ShellRequest()), dir_.path());
    EXPECT_EQ(run.exitCode, 2);
    // The message shows the name with the bytes escaped, and the exit status 2 marks it as a usage
    // error.
    EXPECT_TRUE(run.err.contains("'\\xff\\xfe.png' is not text in the locale's encoding"))
        << run.err.constData();
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

TEST_F(ToolOutputs, FailingMonthKeepsTheMonthsBeforeItAndNamesItsFile) {
    // A folder takes the name of the fifth month's file, so that month cannot be written.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("y-05.png")));
    const ToolRun run = RunTool(Request(QStringLiteral("99")) << "-o" << Path("y.png"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              ("biorhythm-render: Cannot create file " + Path("y-05.png") + ": Is a directory\n")
                  .toUtf8());
    // The four earlier months stay written and no later month appears, so the run stops at the
    // first failing month after keeping what came before.
    EXPECT_EQ(Files(), (QStringList{"y-01.png", "y-02.png", "y-03.png", "y-04.png"}));
}

TEST_F(ToolOutputs, MissingChartFontIsReported) {
    QFile config(Path("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // A fontconfig configuration with no font directories, so fontconfig finds no fonts at all.
    config.write(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
        "<fontconfig></fontconfig>\n");
    config.close();
    const ToolRun run =
        RunTool(Request() << "-o" << Path("c.png"), {{"FONTCONFIG_FILE", Path("fonts.conf")}});
    // A missing font is a warning only: the chart is still written and the exit status is 0.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("biorhythm-render: warning: the font \"Courier New\" resolves to"))
        << run.err.constData();
    // The package is installed but this fontconfig does not see it: installing it again would
    // change nothing.
    EXPECT_TRUE(run.err.contains(
        "the package fonts-liberation2 is installed "
        "(/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf), but fontconfig does not "
        "list it: see FONTCONFIG_FILE and fc-list\n"))
        << run.err.constData();
    EXPECT_FALSE(run.err.contains("install the package")) << run.err.constData();
    // A platform without a font database finds no face although the font is installed: then
    // the advice to install it would mislead.
    const ToolRun minimal =
        RunTool(Request() << "-o" << Path("m.png"), {{"QT_QPA_PLATFORM", "minimal"}});
    EXPECT_EQ(minimal.exitCode, 0);
    EXPECT_TRUE(minimal.err.contains("not to Liberation Mono Bold with 7"))
        << minimal.err.constData();
    EXPECT_TRUE(minimal.err.contains("Liberation Mono Bold is installed (/"))
        << minimal.err.constData();
    EXPECT_TRUE(minimal.err.contains("but Qt's platform \"minimal\" does not offer it\n"))
        << minimal.err.constData();
    EXPECT_FALSE(minimal.err.contains("install the package")) << minimal.err.constData();
    // With the fonts in place, not a word.
    const ToolRun fine = RunTool(Request() << "-o" << Path("d.png"));
    EXPECT_TRUE(fine.err.isEmpty()) << fine.err.constData();
}

}  // namespace
