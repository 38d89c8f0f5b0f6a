#include "batch_pipeline.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "chart_target.h"
#include "tool_messages.h"

namespace bio {

namespace {

// What a failure inside a row says; allocating the text may itself fail.
QString FailureText(const std::exception& error) {
    try {
        return MessageOf(error);
    } catch (...) {
        return {};
    }
}

constexpr char kOutOfMemory[] = "out of memory";

// Threads that wait for the disk cost little, but not nothing.
constexpr int kMaxWriters = 64;

}  // namespace

BatchPipeline::Threads BatchPipeline::ThreadsFor(int jobs, int rows, Files files) {
    const int cores = std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
    Threads threads;
    threads.drawers = std::clamp(jobs > 0 ? jobs : cores, 1, std::max(rows, 1));
    switch (files) {
        case Files::None:
            threads.writers = 0;
            break;
        case Files::OnDisk:
            threads.writers = std::min(3 * threads.drawers, kMaxWriters);
            break;
        case Files::InMemory:
            threads.writers = std::max(cores - threads.drawers, 0);
            break;
    }
    return threads;
}

std::thread BatchPipeline::StartThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

std::vector<std::thread> BatchPipeline::Start(int count, const ThreadStarter& start,
                                              const std::function<void()>& body) {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        try {
            threads.push_back(start(body));
        } catch (const std::system_error& e) {
            // A limit on threads (ulimit -u) or on memory for their stacks.
            startProblem_ = QString::fromLocal8Bit(e.code().message().c_str());
            break;
        }
    }
    return threads;
}

BatchPipeline::BatchPipeline(Threads threads, ToolIo& io, OnResult onResult,
                             const ThreadStarter& start)
    : io_(io), onResult_(std::move(onResult)) {
    writers_ = Start(threads.writers, start, [this] { WriteLoop(); });
    drawers_ = Start(threads.drawers, start, [this] { DrawLoop(); });
    if (drawers_.empty()) {
        ownContext_ = std::make_unique<RenderContext>();
        // The calling thread draws; writers would only add a hand-over.
        {
            const std::lock_guard lock(mutex_);
            writersClosing_ = true;
        }
        writeWork_.notify_all();
        for (std::thread& thread : writers_) {
            thread.join();
        }
        writers_.clear();
    }
    // Enough rows in flight to keep every thread busy while the oldest one waits for its disk,
    // and the drawers while the calling thread hands half a window over and reads the next.
    window_ = 2 * (2 * drawers_.size() + writers_.size()) + 2;
    writeRoom_ = std::max<std::size_t>(writers_.size(), 1);
}

BatchPipeline::~BatchPipeline() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    drawWork_.notify_all();
    for (std::thread& thread : drawers_) {
        thread.join();
    }
    {
        const std::lock_guard lock(mutex_);
        writersClosing_ = true;
    }
    writeWork_.notify_all();
    for (std::thread& thread : writers_) {
        thread.join();
    }
}

void BatchPipeline::Add(int row, Render render) {
    std::unique_lock lock(mutex_);
    Admit(lock);
    Row& added = rows_.emplace_back();
    added.number = row;
    added.render = std::move(render);
    added.charts.reserve(12);
    if (drawers_.empty()) {
        lock.unlock();
        DrawRow(added, *ownContext_);
        lock.lock();
        added.drawn = true;
        Deliver(lock);
        return;
    }
    toDraw_.push_back(&added);
    drawWork_.notify_one();
}

void BatchPipeline::AddFinished(int row, RowResult result) {
    std::unique_lock lock(mutex_);
    Admit(lock);
    Row& added = rows_.emplace_back();
    added.number = row;
    added.addedFinished = true;
    added.finished = std::move(result);
    added.drawn = true;
    Deliver(lock);
}

void BatchPipeline::Finish() {
    std::unique_lock lock(mutex_);
    while (!rows_.empty()) {
        AwaitFront(lock, 1);
        Deliver(lock);
    }
}

// Waits for room in the window, handing over what is done meanwhile. A full window waits until
// its older half is done, so that the calling thread wakes once for half a window of rows
// rather than once a row.
void BatchPipeline::Admit(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        Deliver(lock);
        if (rows_.size() < window_) {
            return;
        }
        AwaitFront(lock, std::max<std::size_t>(window_ / 2, 1));
    }
}

void BatchPipeline::AwaitFront(std::unique_lock<std::mutex>& lock, std::size_t count) {
    count = std::min(count, rows_.size());
    while (!FrontDone(count)) {
        awaited_ = count;  // again after every wake: Settled clears it when it notifies
        progress_.wait(lock);
    }
    awaited_ = 0;
}

// Called with the lock held whenever a row may have become done: wakes the calling thread only
// once what it waits for is there.
void BatchPipeline::Settled() {
    if (awaited_ > 0 && FrontDone(awaited_)) {
        awaited_ = 0;
        progress_.notify_one();
    }
}

// Whether the first `count` rows (at least one) are drawn and written.
bool BatchPipeline::FrontDone(std::size_t count) const {
    if (rows_.empty() || count > rows_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) {
        if (!rows_[i].drawn || rows_[i].pendingWrites != 0) {
            return false;
        }
    }
    return true;
}

void BatchPipeline::Deliver(std::unique_lock<std::mutex>& lock) {
    while (FrontDone()) {
        const Row& front = rows_.front();
        const RowResult result = front.addedFinished ? front.finished : ResultOf(front);
        const int number = front.number;
        rows_.pop_front();
        lock.unlock();
        onResult_(number, result);
        lock.lock();
    }
}

RowResult BatchPipeline::ResultOf(const Row& row) {
    RowResult result;
    for (const Chart& chart : row.charts) {
        if (chart.written) {
            result.json += chart.json;
            ++result.charts;
        } else {
            result.errors << (chart.error.isEmpty() ? QString::fromLatin1(kOutOfMemory)
                                                    : chart.error);
        }
    }
    if (row.drawFailed) {
        result.errors << (row.drawError.isEmpty() ? QString::fromLatin1(kOutOfMemory)
                                                  : row.drawError);
    }
    return result;
}

void BatchPipeline::DrawLoop() {
    // Made before the lock is taken: the first allocation of a thread's raster may fail.
    std::unique_ptr<RenderContext> context;
    try {
        context = std::make_unique<RenderContext>();
    } catch (const std::bad_alloc&) {
    }
    std::unique_lock lock(mutex_);
    for (;;) {
        drawWork_.wait(lock, [&] { return closing_ || !toDraw_.empty(); });
        if (toDraw_.empty()) {
            return;
        }
        Row& row = *toDraw_.front();
        toDraw_.pop_front();
        lock.unlock();
        if (context) {
            DrawRow(row, *context);
        } else {
            row.drawFailed = true;  // out of memory, as the row says
            row.render = nullptr;
        }
        lock.lock();
        row.drawn = true;
        Settled();
    }
}

// Runs on a drawer (or the calling thread); the row's record is its own until it is drawn.
void BatchPipeline::DrawRow(Row& row, RenderContext& context) {
    try {
        RenderedRow drawn = row.render(context);
        row.render = nullptr;  // frees what the row's drawing held
        for (RowChart& chart : drawn.charts) {
            Submit(row, std::move(chart));
        }
        if (drawn.failed) {
            row.drawFailed = true;
            row.drawError = std::move(drawn.error);
        }
    } catch (const std::bad_alloc&) {
        row.drawFailed = true;
    } catch (const std::exception& e) {
        row.drawFailed = true;
        row.drawError = FailureText(e);
    } catch (...) {
        row.drawFailed = true;
        row.drawError = QStringLiteral("unexpected failure");
    }
    row.render = nullptr;
}

void BatchPipeline::Submit(Row& row, RowChart&& chart) {
    std::unique_lock lock(mutex_);
    const std::size_t index = row.charts.size();
    row.charts.push_back({std::move(chart.json), {}, chart.path.isEmpty()});
    if (chart.path.isEmpty()) {
        return;
    }
    if (writers_.empty()) {
        lock.unlock();
        WriteOne(row, index, chart);
        return;
    }
    writeSpace_.wait(lock, [&] { return toWrite_.size() < writeRoom_; });
    ++row.pendingWrites;
    toWrite_.push_back({&row, index, std::move(chart)});
    writeWork_.notify_one();
}

void BatchPipeline::WriteLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        writeWork_.wait(lock, [&] { return writersClosing_ || !toWrite_.empty(); });
        if (toWrite_.empty()) {
            return;
        }
        Write write = std::move(toWrite_.front());
        toWrite_.pop_front();
        writeSpace_.notify_one();
        lock.unlock();
        WriteOne(*write.row, write.chart, write.data);
        write.data = {};  // the chart's bytes go before the next one comes
        lock.lock();
        --write.row->pendingWrites;
        Settled();
    }
}

void BatchPipeline::WriteOne(Row& row, std::size_t chart, const RowChart& data) {
    QString error;
    bool written = false;
    try {
        WriteChart(data, io_);
        written = true;
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
        error = FailureText(e);
    }
    const std::lock_guard lock(mutex_);
    row.charts[chart].written = written;
    row.charts[chart].error = std::move(error);
}

}  // namespace bio
