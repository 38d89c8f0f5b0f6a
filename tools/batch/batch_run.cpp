#include "tools/batch/batch_run.h"

#include <sys/stat.h>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chart/shared_glyphs.h"
#include "output/files/file_writer.h"
#include "output/files/name_target.h"
#include "request/chart_months.h"
#include "request/render_row.h"
#include "request/row_check.h"
#include "request/usage_error.h"
#include "tools/batch/batch_csv.h"
#include "tools/batch/batch_input.h"
#include "tools/batch/batch_pipeline.h"
#include "tools/batch/batch_plan.h"
#include "tools/batch/batch_progress.h"
#include "tools/batch/batch_shard.h"
#include "tools/batch/system_probes.h"
#include "tools/row_road.h"
#include "tools/tool_messages.h"

namespace bio {

namespace {

// Whether `path` names the file open at `fd` (the batch being read), by any name or link.
bool IsTheOpenFile(const QString& path, int fd) {
    struct stat open;
    struct stat named;
    return fstat(fd, &open) == 0 && S_ISREG(open.st_mode) &&
           stat(QFile::encodeName(path).constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// What the first reading of a batch file finds: its columns and its number of data rows.
struct BatchCount {
    BatchColumns columns;
    int rows = 0;
};

// Reads the whole file once: file names get the digits of the last row's number, and nothing is
// drawn from a file that is not CSV. Throws UsageError, naming what is wrong and where.
BatchCount CountBatchRows(std::FILE* file, const QString& fileName) {
    try {
        BatchReader reader(file, fileName);
        return BatchCount{reader.Columns(), reader.CountRest()};
    } catch (const BatchFileError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
}

// What every row shares.
struct BatchSettings {
    QString pattern;
    int digits = 1;
    RowSettings charts;
    int inputDescriptor = -1;  // the batch file, which no row may write
};

// The files the rows so far will write, so that a row naming one of them again is refused
// whatever the timing: the first row keeps it. Files are told apart by ReplacedFileIdentity,
// kept as a hash (a few bytes per file, not the name).
class FileClaims {
  public:
    // Why the row cannot write `paths`: two of its months are one file, or an earlier row claimed
    // one of them; else claims them all and returns an empty text. Each path is resolved once.
    QString Claim(int row, const QStringList& paths) {
        const QList<QByteArray> identities = ReplacedFileIdentities(paths);
        if (QString shared = MonthsSharingAFile(paths, identities); !shared.isEmpty()) {
            return shared;
        }
        std::vector<std::size_t> keys;
        for (qsizetype i = 0; i < identities.size(); ++i) {
            if (identities[i].isEmpty()) {
                continue;  // its folder cannot be reached: the write fails and says so
            }
            const std::size_t key = qHash(identities[i], kSeed);
            if (const auto found = claimed_.find(key); found != claimed_.end()) {
                return QStringLiteral("writes the same file as row %1: %2")
                    .arg(found->second)
                    .arg(paths[i]);
            }
            keys.push_back(key);
        }
        for (const std::size_t key : keys) {
            claimed_.emplace(key, row);
        }
        return {};
    }

  private:
    static constexpr std::size_t kSeed = 0x9e3779b97f4a7c15U;
    std::unordered_map<std::size_t, int> claimed_;
};

// Reads a row's request on the reading thread, so that each row's files are known in row order,
// and queues its drawing; a refused row goes straight to its result. A row of another shard
// (`inShard` false) only claims its files, as one run would, so that a row of this shard that
// writes one of them is refused as one run refuses it: a `..` or links in the pattern that lead
// the rows' folders back to one.
void AddRow(const BatchRecord& record, const BatchColumns& columns, const BatchSettings& settings,
            FileClaims& claims, SharedGlyphs& glyphs, BatchPipeline& pipeline, bool inShard) {
    const int row = record.row;
    RowResult refused;
    std::optional<RowRequest> accepted;
    try {
        CheckedRow checked =
            CheckRow(BatchReader::RequestOf(columns, record),
                     BatchReader::PartnerOf(columns, record), FieldNaming::Columns);
        refused.failures = std::move(checked.refusal);
        if (checked.accepted && !settings.pattern.isEmpty()) {
            checked.accepted->path = BatchFileName(settings.pattern, row, settings.digits);
            const QStringList paths = ChartPaths(checked.accepted->state, checked.accepted->path);
            const auto input = std::find_if(paths.begin(), paths.end(), [&](const QString& file) {
                return IsTheOpenFile(file, settings.inputDescriptor);
            });
            if (input != paths.end()) {
                refused.failures.push_back(
                    {QStringLiteral("%1 is the batch file being read").arg(*input)});
            } else if (QString refusal = claims.Claim(row, paths); !refusal.isEmpty()) {
                refused.failures.push_back({std::move(refusal)});
            }
        }
        if (!inShard) {
            return;
        }
        if (checked.accepted && refused.failures.empty()) {
            accepted = std::move(checked.accepted);
            accepted->row = row;
            accepted->glyphs = glyphs.For({accepted->name, accepted->maiden});
        }
    } catch (...) {
        refused.failures.push_back(CaughtFailure());
    }
    if (!inShard) {
        return;  // its own shard reports it
    }
    if (!accepted) {
        pipeline.AddFinished(row, std::move(refused));
        return;
    }
    const int charts = accepted->state.PeriodMonth == AllMonthsCode ? 12 : 1;
    pipeline.Add(
        row,
        [request = std::move(*accepted), &settings](RenderContext& context) {
            return RenderRow(request, settings.charts, context);
        },
        charts);
}

// Where the files go, judged by the first row's: a pattern whose folder has {n} in it may
// spread them over several file systems, which are taken for disks.
BatchFiles FilesOf(const BatchSettings& settings) {
    if (settings.pattern.isEmpty()) {
        return BatchFiles::None;
    }
    const qsizetype slash = settings.pattern.lastIndexOf(QLatin1Char('/'));
    if (settings.pattern.left(slash + 1).contains(QLatin1String("{n}"))) {
        return BatchFiles::OnDisk;
    }
    return WritesToMemory(BatchFileName(settings.pattern, 1, settings.digits))
               ? BatchFiles::InMemory
               : BatchFiles::OnDisk;
}

int DigitsOf(int number) {
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

int RunBatch(const BatchRun& batch, ToolIo& io) {
    BatchInput input = OpenBatchInput(batch.batchFile, io);
    const BatchCount count = CountBatchRows(input.file.get(), input.name);
    RewindBatchInput(input);

    BatchSettings settings;
    settings.pattern = batch.output.output;
    settings.digits = DigitsOf(count.rows);
    settings.inputDescriptor = fileno(input.file.get());
    settings.charts = RowSettingsOf(batch.output);
    const int rows = RowsInShard(count.rows, batch.shard);
    const BatchPlan plan = PlanBatch(batch.jobs, rows, FilesOf(settings), ProbeSystem());

    BatchProgress progress(io, rows);
    RowReport report(io, &progress);
    int rowsDone = 0;
    int charts = 0;
    bool changed = false;
    const auto onResult = [&](int row, const RowResult& result) {
        ++rowsDone;
        charts += result.charts;
        report.Report(row, result);
        progress.Update(rowsDone, charts, false);
    };
    {
        BatchPipeline pipeline(plan, io, onResult);
        if (pipeline.Drawers() < plan.drawers) {
            ReportError(io, {QStringLiteral("warning: only %1 of %2 threads could be started (%3); "
                                            "the batch goes on with fewer")
                                 .arg(pipeline.Drawers())
                                 .arg(plan.drawers)
                                 .arg(pipeline.StartProblem())});
        }
        FileClaims claims;
        // The date of processing is the one text that every row draws alike.
        SharedGlyphs glyphs(
            settings.charts.locale.toString(settings.charts.today, QLocale::ShortFormat));
        BatchReader reader(input.file.get(), input.name);
        int rowsRead = 0;
        while (const std::optional<BatchRecord> record = reader.Next()) {
            rowsRead = record->row;
            if (rowsRead > count.rows) {
                break;  // rows that came after the count: their names would be padded otherwise
            }
            AddRow(*record, count.columns, settings, claims, glyphs, pipeline,
                   RowInShard(record->row, batch.shard));
        }
        pipeline.Finish();
        // The names were padded to the rows counted: a file that changed while it was drawn
        // would end quietly short, or draw rows that were never counted.
        if (rowsRead != count.rows) {
            progress.Clear();
            ReportError(io, {QStringLiteral("%1: the file changed while it was read: %2 data rows "
                                            "counted, %3 found")
                                 .arg(input.name)
                                 .arg(count.rows)
                                 .arg(rowsRead > count.rows ? QStringLiteral("more")
                                                            : QString::number(rowsRead))});
            changed = true;
        }
    }
    progress.Update(rowsDone, charts, true);
    return changed || report.AnyFailed() || report.OutputLost() ? kExitFailed : kExitOk;
}

}  // namespace bio
