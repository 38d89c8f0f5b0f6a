#include "tools/render_options.h"

#include <fcntl.h>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

#include "core/request_fields.h"
#include "output/files/name_target.h"
#include "request/chart_months.h"
#include "request/chart_request.h"
#include "request/partner_birth.h"
#include "request/usage_error.h"

namespace bio {

namespace {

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
ChartFileFormat OutputFormatOf(const OutputSettings& options) {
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
// "2024-06-01T25:99". The patterns here end at "\\z", as "$" also matches before a final line
// feed.
QDate TodayOf(const QString& text) {
    static const QRegularExpression kShape(QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}\\z"));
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
    static const QRegularExpression kDigits(QStringLiteral("\\A[0-9]{1,12}\\z"));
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
int OutputDescriptorOf(const OutputSettings& options, const std::string& periodMonth,
                       bool isBatch) {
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
    if (IsAllMonths(periodMonth)) {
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

namespace {

// The fields of a single run; none may come with --batch.
EntryTexts RequestOf(const CommandLine& line, bool isBatch) {
    EntryTexts request;
    for (const RequestField& field : kRequestFields) {
        const QString name =
            QString::fromLatin1(field.option.data(), static_cast<qsizetype>(field.option.size()));
        if (isBatch && line.Has(name)) {
            throw UsageError(QStringLiteral("--%1 cannot be combined with --batch").arg(name));
        }
        if (!isBatch && field.required && !line.Has(name)) {
            throw UsageError(QStringLiteral("missing option --%1").arg(name));
        }
        // Arguments are text in the locale's encoding, which Qt takes to be UTF-8.
        request.*field.text = line.Value(name).toUtf8().toStdString();
    }
    return request;
}

// What single runs and batches share; `periodMonth` is the single run's (empty in a batch).
OutputSettings OutputOf(const CommandLine& line, bool isBatch, const std::string& periodMonth) {
    OutputSettings result;
    result.verbose = line.Has(QStringLiteral("verbose"));
    if (line.Has(QStringLiteral("today"))) {
        result.today = TodayOf(line.Value(QStringLiteral("today")));
        result.pdfCreated = QDateTime(*result.today, QTime(0, 0), QTimeZone::utc());
    } else {
        result.pdfCreated = SourceDateEpoch();
        // The reproducible-builds meaning: the variable stands for the clock, so the chart's
        // date of processing is its day (in UTC) as well, and the same request gives the same
        // bytes on any day.
        if (result.pdfCreated) {
            result.today = result.pdfCreated->date();
        }
    }
    if (line.Has(QStringLiteral("format"))) {
        const QString format = line.Value(QStringLiteral("format"));
        result.format = ChartFormatFromName(format);
        if (!result.format) {
            throw UsageError(
                QStringLiteral("--format wants png, jpeg or pdf, not %1").arg(Quoted(format)));
        }
    }
    result.json = line.Has(QStringLiteral("json"));
    result.output = line.Value(QStringLiteral("output"));
    if (line.Has(QStringLiteral("output")) && result.output.isEmpty()) {
        throw UsageError(QStringLiteral("-o wants a file name, or - for standard output"));
    }
    if (result.output.isEmpty() && !result.json) {
        throw UsageError(QStringLiteral("missing option -o FILE (or --json)"));
    }
    const bool allMonths = !isBatch && IsAllMonths(periodMonth);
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
    if (toStdout && allMonths) {
        throw UsageError(
            QStringLiteral("-o - writes one chart, but period month 99 asks for twelve"));
    }
    if (isBatch && !result.output.isEmpty() && !result.output.contains(QLatin1String("{n}"))) {
        throw UsageError(QStringLiteral("a batch's -o wants a pattern with {n}, not %1")
                             .arg(Quoted(result.output)));
    }
    if (allMonths && !result.output.isEmpty() && !HasMonthStem(result.output)) {
        throw UsageError(QStringLiteral("period month 99 writes FILE-01.EXT to FILE-12.EXT, and "
                                        "-o %1 has no FILE before its extension")
                             .arg(Quoted(result.output)));
    }
    return result;
}

}  // namespace

RenderOptions ValidateCommandLine(const CommandLine& line) {
    if (line.Has(QStringLiteral("help"))) {
        return Answer::Help;
    }
    if (line.Has(QStringLiteral("version"))) {
        return Answer::Version;
    }
    if (AsksForSpan(line)) {
        return SpanRunOf(line);
    }
    const bool isBatch = line.Has(QStringLiteral("batch"));
    const EntryTexts request = RequestOf(line, isBatch);
    if (isBatch) {
        BatchRun batch;
        batch.batchFile = line.Value(QStringLiteral("batch"));
        if (batch.batchFile.isEmpty()) {
            throw UsageError(QStringLiteral("--batch wants a file name, or - for standard input"));
        }
        if (line.Has(QStringLiteral("jobs"))) {
            batch.jobs = JobsOf(line.Value(QStringLiteral("jobs")));
        }
        for (const PartnerField& field : kPartnerFields) {
            if (line.Has(PartnerFieldName(field, FieldNaming::Options).mid(2))) {
                throw UsageError(QStringLiteral("%1 cannot be combined with --batch; give the "
                                                "column %2")
                                     .arg(PartnerFieldName(field, FieldNaming::Options),
                                          PartnerFieldName(field, FieldNaming::Columns)));
            }
        }
        if (line.Has(QStringLiteral("shard"))) {
            batch.shard = ShardOf(line.Value(QStringLiteral("shard")));
        }
        batch.output = OutputOf(line, true, {});
        if (!batch.output.output.isEmpty()) {
            OutputDescriptorOf(batch.output, {}, true);  // refuses any
            // Decided here, so that an unknown extension is a usage error before any work.
            batch.output.format = OutputFormatOf(batch.output);
        }
        return batch;
    }
    for (const QString& batchOnly : {QStringLiteral("jobs"), QStringLiteral("shard")}) {
        if (line.Has(batchOnly)) {
            throw UsageError(QStringLiteral("--%1 goes with --batch").arg(batchOnly));
        }
    }
    try {
        CheckRequestNumbers(request, FieldNaming::Options);
    } catch (const FieldError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
    SingleRun single;
    single.request = request;
    const bool partner = PartnerOfOptions(line).has_value();
    single.partner = PartnerTextsOf(line);
    single.output = OutputOf(line, false, request.Obdobie1);
    if (partner && !single.output.json) {
        // The chart has no place for it; without this the date would be dropped unseen.
        throw UsageError(QStringLiteral("the partner's compatibility is printed with --json"));
    }
    const QString& output = single.output.output;
    if (!output.isEmpty() && output != QLatin1String("-")) {
        single.outputDescriptor = OutputDescriptorOf(single.output, request.Obdobie1, false);
    }
    if (!output.isEmpty()) {
        single.output.format = OutputFormatOf(single.output);
    }
    return single;
}

}  // namespace bio
