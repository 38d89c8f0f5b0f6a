#include "batch_run.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "batch_csv.h"
#include "batch_pipeline.h"
#include "batch_shard.h"
#include "chart_json.h"
#include "chart_months.h"
#include "chart_request.h"
#include "file_writer.h"
#include "render_tool.h"

namespace bio {

namespace {

// Threads that wait for the disk cost little, but not nothing.
constexpr int kMaxWriters = 64;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// What every row shares.
struct BatchSettings {
    QString pattern;
    ChartFileFormat format = ChartFileFormat::Png;
    bool json = false;
    QDate today;
    QLocale locale;
    int digits = 1;
    std::optional<QDateTime> pdfCreated;
};

// The files the rows so far will write, so that a row naming one of them again is refused
// whatever the timing: the first row keeps it. Files are told apart by ReplacedFileIdentity,
// kept as a hash (a few bytes per file, not the name).
class FileClaims {
  public:
    // The earlier row that claimed one of `paths`, with that path; else claims them all.
    std::optional<std::pair<int, QString>> Claim(int row, const QStringList& paths) {
        std::vector<std::size_t> keys;
        for (const QString& path : paths) {
            const QByteArray identity = ReplacedFileIdentity(path);
            if (identity.isEmpty()) {
                continue;  // its folder cannot be reached: the write fails and says so
            }
            const std::size_t key = qHash(identity, kSeed);
            if (const auto found = claimed_.find(key); found != claimed_.end()) {
                return std::pair{found->second, path};
            }
            keys.push_back(key);
        }
        for (const std::size_t key : keys) {
            claimed_.emplace(key, row);
        }
        return std::nullopt;
    }

  private:
    static constexpr std::size_t kSeed = 0x9e3779b97f4a7c15U;
    std::unordered_map<std::size_t, int> claimed_;
};

// Reads a row's request on the reading thread, so that each row's files are known in row order,
// and queues its drawing; a refused row goes straight to its result.
void AddRow(int row, const QStringList& fields, const BatchColumns& columns,
            const BatchSettings& settings, FileClaims& claims, BatchPipeline& pipeline) {
    RowResult refused;
    std::optional<CalcState> accepted;
    ChartRequest request;
    QString path;
    try {
        request = BatchReader::RequestOf(columns, fields);
        RequestOutcome outcome = ReadChartRequest(request, ColumnNames());
        if (!outcome.accepted) {
            refused.errors = outcome.refusal;
        } else if (!settings.pattern.isEmpty()) {
            path = BatchFileName(settings.pattern, row, settings.digits);
            if (const auto clash = claims.Claim(row, ChartPaths(*outcome.accepted, path))) {
                refused.errors << QStringLiteral("writes the same file as row %1: %2")
                                      .arg(clash->first)
                                      .arg(clash->second);
            }
        }
        if (refused.errors.isEmpty()) {
            accepted = outcome.accepted;
        }
    } catch (const std::exception& e) {
        refused.errors << MessageOf(e);
    }
    if (!accepted) {
        pipeline.AddFinished(row, std::move(refused));
        return;
    }
    pipeline.Add(row, [row, path, request, state = *accepted,
                       &settings](const BatchPipeline::Sink& sink) mutable {
        const RenderInputs inputs{request.name, request.maiden, settings.today, settings.locale};
        DrawRequestCharts(
            state, inputs, {path, settings.format, settings.pdfCreated},
            [&](const CalcState& month, DrawnChart&& chart) {
                QByteArray json;
                if (settings.json) {
                    QJsonObject object = ChartJson(month, DayOfLifeOn(month, inputs.today));
                    object.insert(QStringLiteral("row"), row);
                    json = JsonLine(object);
                }
                sink({std::move(chart.path), std::move(chart.bytes), std::move(json)});
            });
    });
}

// A progress line on a terminal, at most ten times a second.
class Progress {
  public:
    Progress(ToolIo& io, int total) : io_(io), total_(total), shown_(io.ErrIsTerminal()) {
        clock_.start();
    }

    void Update(int rows, int charts, bool last) {
        if (!shown_ || (!last && clock_.elapsed() - lastShown_ < 100)) {
            return;
        }
        lastShown_ = clock_.elapsed();
        const double seconds = static_cast<double>(std::max<qint64>(clock_.elapsed(), 1)) / 1000.0;
        io_.WriteErr(QStringLiteral("\r\x1b[Kbiorhythm-render: %1/%2 rows, %3 charts/s%4")
                         .arg(rows)
                         .arg(total_)
                         .arg(charts / seconds, 0, 'f', 0)
                         .arg(last ? QStringLiteral("\n") : QString())
                         .toUtf8());
    }

    // Clears the line so that a message stands on its own.
    void Clear() {
        if (shown_) {
            io_.WriteErr("\r\x1b[K");
        }
    }

  private:
    ToolIo& io_;
    int total_;
    bool shown_;
    QElapsedTimer clock_;
    qint64 lastShown_ = -1000;
};

// A file for the copy of a batch that cannot be read twice, where TMPDIR says (else /tmp); it
// has no name, so nothing is left behind whatever ends the run.
FilePtr SpoolFile(const QString& name) {
    QByteArray folder = qgetenv("TMPDIR");
    if (folder.isEmpty()) {
        folder = "/tmp";
    }
    QByteArray pattern = folder + "/.bio-batch-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        throw UsageError(QStringLiteral("%1: no room for a copy in %2: %3")
                             .arg(name, QFile::decodeName(folder),
                                  QString::fromLocal8Bit(std::strerror(errno))));
    }
    unlink(pattern.constData());
    FilePtr file(fdopen(fd, "w+b"));
    if (!file) {
        close(fd);
        throw std::bad_alloc();
    }
    return file;
}

// A file we may read twice: standard input and pipes are copied to a temporary file first. A
// seekable one is read from where it stands, as cat would: a caller may have read lines of it.
FilePtr Rewindable(FilePtr file, const QString& name) {
    if (std::fseek(file.get(), 0, SEEK_CUR) == 0) {
        return file;
    }
    FilePtr copy = SpoolFile(name);
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (std::fwrite(buffer, 1, got, copy.get()) != got) {
            throw UsageError(QStringLiteral("%1: no room for a copy: %2")
                                 .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    if (std::ferror(file.get())) {
        throw UsageError(QStringLiteral("%1: cannot read: %2")
                             .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    }
    std::rewind(copy.get());
    return copy;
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

QString BatchFileName(const QString& pattern, int row, int digits) {
    QString name = pattern;
    return name.replace(QLatin1String("{n}"),
                        QStringLiteral("%1").arg(row, digits, 10, QLatin1Char('0')));
}

int RunBatch(const RenderOptions& options, ToolIo& io) {
    const QString name =
        options.batchFile == QLatin1String("-") ? QStringLiteral("stdin") : options.batchFile;
    FilePtr opened(io.OpenBatch(options.batchFile));
    if (!opened) {
        throw UsageError(QStringLiteral("cannot open the batch file %1: %2")
                             .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const FilePtr file = Rewindable(std::move(opened), name);
    const long start = std::ftell(file.get());

    // The first reading checks the header and the CSV and counts the rows, so that file names
    // get the digits of the last row's number and nothing is drawn from a broken file.
    int total = 0;
    BatchColumns columns;
    try {
        columns = BatchReader::Read(file.get(), name, [&](int, const QStringList&) { ++total; });
    } catch (const BatchFileError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
    if (start < 0 || std::fseek(file.get(), start, SEEK_SET) != 0) {
        throw UsageError(QStringLiteral("%1: cannot read it again: %2")
                             .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    }

    BatchSettings settings;
    settings.pattern = options.output;
    settings.format = options.format.value_or(ChartFileFormat::Png);
    settings.json = options.json;
    settings.today = options.today.value_or(QDate::currentDate());
    settings.locale = QLocale::system();
    settings.digits = DigitsOf(total);
    settings.pdfCreated = options.pdfCreated;
    const int rows = RowsInShard(total, options.shard);
    // --jobs charts are drawn at once, no more threads than rows; the writers mostly wait for
    // each file's flush before it replaces its name, so a few per drawer keep the disk busy.
    const int drawers = std::clamp(
        options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency()), 1,
        std::max(rows, 1));
    const int writers = settings.pattern.isEmpty() ? 0 : std::min(3 * drawers, kMaxWriters);

    Progress progress(io, rows);
    int rowsDone = 0;
    int charts = 0;
    bool anyFailed = false;
    bool outputLost = false;
    const auto onResult = [&](int row, const RowResult& result) {
        ++rowsDone;
        charts += result.charts;
        if (!result.errors.isEmpty()) {
            anyFailed = true;
            progress.Clear();
            QStringList lines;
            for (const QString& error : result.errors) {
                lines << QStringLiteral("row %1: %2").arg(row).arg(error);
            }
            ReportError(io, lines);
        }
        if (!result.json.isEmpty() && !outputLost) {
            try {
                io.WriteOut(result.json);
            } catch (const std::exception& e) {
                outputLost = true;
                progress.Clear();
                ReportError(io, {MessageOf(e)});
            }
        }
        progress.Update(rowsDone, charts, false);
    };
    {
        BatchPipeline pipeline(drawers, writers, io, onResult);
        if (pipeline.Drawers() + pipeline.Writers() < drawers + writers) {
            ReportError(io, {QStringLiteral("warning: only %1 of %2 threads could be started (%3); "
                                            "the batch goes on with fewer")
                                 .arg(pipeline.Drawers() + pipeline.Writers())
                                 .arg(drawers + writers)
                                 .arg(pipeline.StartProblem())});
        }
        FileClaims claims;
        BatchReader::Read(file.get(), name, [&](int row, const QStringList& fields) {
            if (RowInShard(row, options.shard)) {
                AddRow(row, fields, columns, settings, claims, pipeline);
            }
        });
        pipeline.Finish();
    }
    progress.Update(rowsDone, charts, true);
    return anyFailed || outputLost ? kExitFailed : kExitOk;
}

}  // namespace bio
