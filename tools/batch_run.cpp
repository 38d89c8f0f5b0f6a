#include "batch_run.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "batch_csv.h"
#include "batch_shard.h"
#include "chart_json.h"
#include "chart_months.h"
#include "chart_request.h"
#include "render_tool.h"

namespace bio {

namespace {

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
    DrawingSlots* drawingSlots = nullptr;
};

struct RowResult {
    QByteArray json;
    QStringList errors;
    int charts = 0;
};

RowResult DrawRow(int row, const QStringList& fields, const BatchColumns& columns,
                  const BatchSettings& settings, ToolIo& io) {
    RowResult result;
    try {
        const ChartRequest request = BatchReader::RequestOf(columns, fields);
        RequestOutcome outcome = ReadChartRequest(request, ColumnNames());
        if (!outcome.accepted) {
            result.errors = outcome.refusal;
            return result;
        }
        const RenderInputs inputs{request.name, request.maiden, settings.today, settings.locale};
        const ChartTarget target{settings.pattern.isEmpty()
                                     ? QString()
                                     : BatchFileName(settings.pattern, row, settings.digits),
                                 settings.format, settings.drawingSlots};
        RenderRequestCharts(*outcome.accepted, inputs, target, io, [&](const CalcState& state) {
            ++result.charts;
            if (settings.json) {
                QJsonObject chart = ChartJson(state, DayOfLifeOn(state, inputs.today));
                chart.insert(QStringLiteral("row"), row);
                result.json += JsonLine(chart);
            }
        });
    } catch (const std::exception& e) {
        result.errors << QString::fromUtf8(e.what());
    } catch (...) {
        result.errors << QStringLiteral("unexpected failure");
    }
    return result;
}

// A fixed set of threads drawing the rows of one shard; results come back in row order. At most
// `window` rows are in flight, so memory does not grow with the file.
class RowPool {
  public:
    RowPool(int threads, const BatchColumns& columns, const BatchSettings& settings,
            const BatchShard& shard, ToolIo& io)
        : columns_(columns),
          settings_(settings),
          io_(io),
          window_(4 * threads),
          rowStep_(shard.count),
          nextRow_(shard.index) {
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { Work(); });
        }
    }

    ~RowPool() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    // Queues a row, first waiting until fewer than the window's rows are in flight; hands the
    // finished rows, in order, to `onResult`.
    template <typename OnResult>
    void Add(int row, const QStringList& fields, const OnResult& onResult) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return inFlight_ < window_ || Ready(); });
        Drain(lock, onResult);
        done_.wait(lock, [&] { return inFlight_ < window_; });
        queue_.push_back({row, fields});
        ++inFlight_;
        wake_.notify_one();
    }

    // Waits for every row and hands the rest of the results over.
    template <typename OnResult>
    void Finish(const OnResult& onResult) {
        std::unique_lock lock(mutex_);
        while (inFlight_ > 0 || !results_.empty()) {
            done_.wait(lock, [&] { return Ready(); });
            Drain(lock, onResult);
        }
    }

  private:
    struct Job {
        int row;
        QStringList fields;
    };

    bool Ready() const { return !results_.empty() && results_.begin()->first == nextRow_; }

    template <typename OnResult>
    void Drain(std::unique_lock<std::mutex>& lock, const OnResult& onResult) {
        while (Ready()) {
            auto node = results_.extract(results_.begin());
            nextRow_ += rowStep_;
            --inFlight_;
            lock.unlock();
            onResult(node.key(), node.mapped());
            lock.lock();
        }
        done_.notify_all();
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            Job job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            RowResult result = DrawRow(job.row, job.fields, columns_, settings_, io_);
            lock.lock();
            results_.emplace(job.row, std::move(result));
            done_.notify_all();
        }
    }

    const BatchColumns columns_;
    const BatchSettings& settings_;
    ToolIo& io_;
    const int window_;
    const int rowStep_;  // the rows of a shard are this far apart
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> queue_;
    std::map<int, RowResult> results_;
    int inFlight_ = 0;
    int nextRow_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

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

// A file we may read twice: standard input and pipes are copied to a temporary file first.
FilePtr Rewindable(FilePtr file, const QString& name) {
    if (std::fseek(file.get(), 0, SEEK_SET) == 0) {
        return file;
    }
    FilePtr copy(std::tmpfile());
    if (!copy) {
        throw UsageError(QStringLiteral("%1: no room for a copy: %2")
                             .arg(name, QString::fromLocal8Bit(std::strerror(errno))));
    }
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (std::fwrite(buffer, 1, got, copy.get()) != got) {
            throw UsageError(QStringLiteral("%1: no room for a copy").arg(name));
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

    // The first reading checks the header and the CSV and counts the rows, so that file names
    // get the digits of the last row's number and nothing is drawn from a broken file.
    int total = 0;
    BatchColumns columns;
    try {
        columns = BatchReader::Read(file.get(), name, [&](int, const QStringList&) { ++total; });
    } catch (const BatchFileError& e) {
        throw UsageError(QString::fromUtf8(e.what()));
    }
    std::rewind(file.get());

    BatchSettings settings;
    settings.pattern = options.output;
    settings.format = options.format.value_or(ChartFileFormat::Png);
    settings.json = options.json;
    settings.today = options.today.value_or(QDate::currentDate());
    settings.locale = QLocale::system();
    settings.digits = DigitsOf(total);
    // --jobs charts are drawn at once; more threads than that wait for the disk meanwhile (each
    // file is flushed before it replaces its name), but no more threads than rows.
    const int drawing = std::max(
        1, options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency()));
    DrawingSlots drawingSlots(drawing);
    settings.drawingSlots = &drawingSlots;
    const int rows = RowsInShard(total, options.shard);
    const int threads =
        std::clamp(settings.pattern.isEmpty() ? drawing : 4 * drawing, 1, std::max(rows, 1));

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
                ReportError(io, {QString::fromUtf8(e.what())});
            }
        }
        progress.Update(rowsDone, charts, false);
    };
    {
        RowPool pool(threads, columns, settings, options.shard, io);
        BatchReader::Read(file.get(), name, [&](int row, const QStringList& fields) {
            if (RowInShard(row, options.shard)) {
                pool.Add(row, fields, onResult);
            }
        });
        pool.Finish(onResult);
    }
    progress.Update(rowsDone, charts, true);
    return anyFailed || outputLost ? kExitFailed : kExitOk;
}

}  // namespace bio
