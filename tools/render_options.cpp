#include "render_options.h"

#include <fcntl.h>
#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

#include "batch_run.h"
#include "chart_months.h"
#include "chart_request.h"
#include "name_target.h"

namespace bio {

namespace {

struct FieldOption {
    const char* name;
    QString ChartRequest::*field;
    bool required;
};

const FieldOption kFieldOptions[] = {
    {"day", &ChartRequest::day, true},
    {"month", &ChartRequest::month, true},
    {"year", &ChartRequest::year, true},
    {"name", &ChartRequest::name, true},
    {"maiden", &ChartRequest::maiden, false},
    {"period-month", &ChartRequest::periodMonth, true},
    {"period-year", &ChartRequest::periodYear, true},
};

constexpr int kMaxJobs = 256;

QString Quoted(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

int JobsOf(const QString& text) {
    bool ok = false;
    const int jobs = text.toInt(&ok);
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!digitsOnly || !ok || jobs < 1 || jobs > kMaxJobs) {
        throw UsageError(QStringLiteral("--jobs wants a number of threads from 1 to %1, not %2")
                             .arg(kMaxJobs)
                             .arg(Quoted(text)));
    }
    return jobs;
}

// The format of the charts: --format, else the output's extension. Throws UsageError.
ChartFileFormat OutputFormatOf(const RenderOptions& options) {
    if (options.format) {
        return *options.format;
    }
    if (const auto format = ChartFormatOfPath(options.output)) {
        return *format;
    }
    throw UsageError(
        QStringLiteral("cannot tell the format of %1: name it .png, .jpg, .jpeg or .pdf, "
                       "or give --format")
            .arg(Quoted(options.output)));
}

// Exactly YYYY-MM-DD of a real day: Qt's ISO reading alone would take "2024-06-01x" and
// "2024-06-01T25:99".
QDate TodayOf(const QString& text) {
    static const QRegularExpression kShape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate date = kShape.match(text).hasMatch()
                           ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd"))
                           : QDate();
    if (!date.isValid()) {
        throw UsageError(
            QStringLiteral("--today wants a date YYYY-MM-DD, not %1").arg(Quoted(text)));
    }
    return date;
}

// The reproducible-builds convention: seconds since 1970 as `date +%s` prints them.
std::optional<QDateTime> SourceDateEpoch() {
    const QString text = qEnvironmentVariable("SOURCE_DATE_EPOCH");
    if (text.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]{1,12}$"));
    const QDateTime when = kDigits.match(text).hasMatch()
                               ? QDateTime::fromSecsSinceEpoch(text.toLongLong(), QTimeZone::utc())
                               : QDateTime();
    if (!when.isValid() || when.date().year() > 9999) {
        throw UsageError(QStringLiteral("SOURCE_DATE_EPOCH wants seconds since 1970 as "
                                        "'date +%s' prints them, not %1")
                             .arg(Quoted(text)));
    }
    return when;
}

// The descriptor -o names, or -1; refused where the charts of the run could not all go to it.
int OutputDescriptorOf(const RenderOptions& options, bool isBatch) {
    // A batch's rows each have their own file; the first row's name stands for them all.
    const QString name = isBatch ? BatchFileName(options.output, 1, 1) : options.output;
    const std::optional<NameTarget> target = ResolveName(QFile::encodeName(name));
    if (!target || target->descriptor < 0) {
        return -1;
    }
    const int fd = target->descriptor;
    const QString what =
        QStringLiteral("-o %1 names the open descriptor %2").arg(Quoted(options.output)).arg(fd);
    if (isBatch) {
        throw UsageError(what + QStringLiteral(", but a batch writes a file for each row"));
    }
    if (IsAllMonths(options.request.periodMonth)) {
        throw UsageError(what + QStringLiteral(", but period month 99 writes twelve files"));
    }
    if (fcntl(fd, F_GETFD) < 0) {
        throw UsageError(
            QStringLiteral("-o %1: descriptor %2 is not open").arg(Quoted(options.output)).arg(fd));
    }
    if (fd == 1 && options.json) {
        throw UsageError(QStringLiteral("-o %1 and --json would both write to standard output")
                             .arg(Quoted(options.output)));
    }
    return fd;
}

}  // namespace

QString RenderHelp() {
    return QStringLiteral(
        "Usage: biorhythm-render --day D --month M --year Y --name TEXT [--maiden TEXT]\n"
        "                        --period-month M --period-year Y [OPTION]... -o FILE\n"
        "  or:  biorhythm-render --batch CSV [OPTION]... -o PATTERN\n"
        "Draws biorhythm charts of a calendar month: the 23-day physical, 28-day emotional\n"
        "and 33-day intellectual cycles from the birth date, as the Biorhythm window does.\n"
        "\n"
        "The request:\n"
        "  --day D             birth day, 1 or 2 digits\n"
        "  --month M           birth month, 1 or 2 digits\n"
        "  --year Y            birth year, 1 to 4 digits\n"
        "  --name TEXT         first name and surname, shown in the chart's header\n"
        "  --maiden TEXT       maiden surname, shown in brackets (optional)\n"
        "  --period-month M    the month to chart, 1 to 12, or 99 for all twelve months\n"
        "  --period-year Y     the year to chart, 1 to 4 digits\n"
        "  --today YYYY-MM-DD  the date of processing (default: today); PDF files are\n"
        "                      dated that day at 00:00 UTC (else SOURCE_DATE_EPOCH)\n"
        "\n"
        "Output:\n"
        "  -o, --output FILE   the chart file; \"-\" writes the chart to standard output\n"
        "                      (needs --format); /dev/stdout, /dev/fd/N and other names\n"
        "                      of open descriptors are written through the descriptor;\n"
        "                      with period month 99 the months go to FILE-01.EXT ...\n"
        "                      FILE-12.EXT\n"
        "  --format FORMAT     png, jpeg or pdf (the printed page); without it the file's\n"
        "                      extension decides: .png, .jpg, .jpeg, .pdf\n"
        "  --json              print each chart's data as one line of JSON; -o may then be\n"
        "                      left out\n"
        "\n"
        "Many charts in one run:\n"
        "  --batch CSV         read the requests from a CSV file (\"-\": standard input) with\n"
        "                      the header day,month,year,name,maiden,period_month,period_year\n"
        "                      in any order (maiden may be missing)\n"
        "  -o PATTERN          the file of each row: {n} stands for the row's number\n"
        "  --jobs N            rows drawn at once (default: one per core)\n"
        "  --shard K/N         draw only part K of N: row n when (n - 1) mod N = K - 1;\n"
        "                      N runs with K = 1 .. N write the files of one run\n"
        "\n"
        "  -h, --help          show this help and exit\n"
        "  -V, --version       show the version and exit\n"
        "\n"
        "Exit status: 0 when every chart was written, 1 when a request was refused or a\n"
        "chart could not be written, 2 for a wrong command line.\n");
}

RenderOptions ParseRenderOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-day 15" works as well as "--day 15"; no option has a one-letter short form to clash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const FieldOption& option : kFieldOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString(),
                                            QStringLiteral("text")));
    }
    const QCommandLineOption today(QStringLiteral("today"), QString(), QStringLiteral("date"));
    const QCommandLineOption json(QStringLiteral("json"), QString());
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("file"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("format"));
    const QCommandLineOption batch(QStringLiteral("batch"), QString(), QStringLiteral("file"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QString(), QStringLiteral("n"));
    const QCommandLineOption shard(QStringLiteral("shard"), QString(), QStringLiteral("k/n"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")}, QString());
    parser.addOptions({today, json, output, format, batch, jobs, shard, help, version});

    if (!parser.parse(arguments)) {
        throw UsageError(parser.errorText());
    }
    RenderOptions result;
    if (parser.isSet(help)) {
        result.action = RenderOptions::Action::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = RenderOptions::Action::Version;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError(
            QStringLiteral("unexpected argument %1").arg(Quoted(parser.positionalArguments()[0])));
    }

    const bool isBatch = parser.isSet(batch);
    result.action = isBatch ? RenderOptions::Action::Batch : RenderOptions::Action::Render;
    for (const FieldOption& option : kFieldOptions) {
        const QString name = QString::fromLatin1(option.name);
        if (isBatch && parser.isSet(name)) {
            throw UsageError(QStringLiteral("--%1 cannot be combined with --batch").arg(name));
        }
        if (!isBatch && option.required && !parser.isSet(name)) {
            throw UsageError(QStringLiteral("missing option --%1").arg(name));
        }
        result.request.*option.field = parser.value(name);
    }
    if (isBatch) {
        result.batchFile = parser.value(batch);
        if (result.batchFile.isEmpty()) {
            throw UsageError(QStringLiteral("--batch wants a file name, or - for standard input"));
        }
        result.jobs = parser.isSet(jobs) ? JobsOf(parser.value(jobs)) : 0;
        if (parser.isSet(shard)) {
            result.shard = ShardOf(parser.value(shard));
        }
    } else {
        for (const QString& batchOnly : {QStringLiteral("jobs"), QStringLiteral("shard")}) {
            if (parser.isSet(batchOnly)) {
                throw UsageError(QStringLiteral("--%1 goes with --batch").arg(batchOnly));
            }
        }
        try {
            CheckRequestNumbers(result.request, OptionNames());
        } catch (const FieldError& e) {
            throw UsageError(QString::fromUtf8(e.what()));
        }
    }

    if (parser.isSet(today)) {
        result.today = TodayOf(parser.value(today));
        result.pdfCreated = QDateTime(*result.today, QTime(0, 0), QTimeZone::utc());
    } else {
        result.pdfCreated = SourceDateEpoch();
    }
    if (parser.isSet(format)) {
        result.format = ChartFormatFromName(parser.value(format));
        if (!result.format) {
            throw UsageError(QStringLiteral("--format wants png, jpeg or pdf, not %1")
                                 .arg(Quoted(parser.value(format))));
        }
    }
    result.json = parser.isSet(json);
    result.output = parser.value(output);
    if (parser.isSet(output) && result.output.isEmpty()) {
        throw UsageError(QStringLiteral("-o wants a file name, or - for standard output"));
    }
    if (result.output.isEmpty() && !result.json) {
        throw UsageError(QStringLiteral("missing option -o FILE (or --json)"));
    }
    const bool toStdout = result.output == QLatin1String("-");
    if (toStdout && isBatch) {
        throw UsageError(QStringLiteral("a batch writes files: -o wants a pattern with {n}"));
    }
    if (toStdout && result.json) {
        throw UsageError(QStringLiteral("-o - and --json would both write to standard output"));
    }
    if (toStdout && !result.format) {
        throw UsageError(QStringLiteral("-o - needs --format png, jpeg or pdf"));
    }
    if (toStdout && IsAllMonths(result.request.periodMonth)) {
        throw UsageError(
            QStringLiteral("-o - writes one chart, but period month 99 asks for twelve"));
    }
    if (isBatch && !result.output.isEmpty() && !result.output.contains(QLatin1String("{n}"))) {
        throw UsageError(QStringLiteral("a batch's -o wants a pattern with {n}, not %1")
                             .arg(Quoted(result.output)));
    }
    if (!isBatch && IsAllMonths(result.request.periodMonth) && !result.output.isEmpty() &&
        !HasMonthStem(result.output)) {
        throw UsageError(QStringLiteral("period month 99 writes FILE-01.EXT to FILE-12.EXT, and "
                                        "-o %1 has no FILE before its extension")
                             .arg(Quoted(result.output)));
    }
    if (!result.output.isEmpty() && !toStdout) {
        result.outputDescriptor = OutputDescriptorOf(result, isBatch);
    }
    if (!result.output.isEmpty()) {
        // Decided here, so that an unknown extension is a usage error before any work.
        result.format = OutputFormatOf(result);
    }
    return result;
}

}  // namespace bio
