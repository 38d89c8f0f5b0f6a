#include "tools/batch/batch_pipeline.h"

#include <dirent.h>

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <fstream>
#include <new>
#include <system_error>
#include <utility>

#include "tools/chart_target.h"
#include "tools/tool_messages.h"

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

// What a failure handed over from another call says.
QString TextOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::exception& e) {
        return FailureText(e);
    } catch (...) {
        return QStringLiteral("unexpected failure");
    }
}

// Threads that wait for the disk cost little, but not nothing.
constexpr int kMaxWriters = 64;
// Each writer of groups keeps a group's files open while it waits for their flush.
constexpr int kMaxGroupWriters = 8;
// Files a group commit puts in place at most: enough that a flush of the journal serves many,
// few enough that a row's result is not held back long.
constexpr std::size_t kGroupFiles = 64;

// The largest group that keeps every writer's open files within the process's limit, with
// room for the descriptors the rest of the program holds.
std::size_t GroupFor(int writers) {
    constexpr rlim_t kReserved = 64;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kGroupFiles;
    }
    const rlim_t room = limit.rlim_cur > kReserved ? limit.rlim_cur - kReserved : 0;
    const rlim_t each = room / static_cast<rlim_t>(writers + 1);
    return std::clamp<std::size_t>(static_cast<std::size_t>(each), 1, kGroupFiles);
}

// Descriptors the threads may hold at once under the limit of open files (ulimit -n): the
// limit less those open now and a few for what the drawing opens on its way (fonts).
int DescriptorsTheLimitAllows() {
    constexpr int kSpare = 4;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > rlim_t{1} << 20) {
        return INT_MAX;
    }
    int open = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(folder)) {
            open += entry->d_name[0] != '.';
        }
        closedir(folder);
        --open;  // the folder's own
    }
    return std::max(static_cast<int>(limit.rlim_cur) - open - kSpare, 1);
}

// Under a limit of address space (ulimit -v) every thread's stack, raster and encoding come out
// of what the process has left: no more threads than leave each its share, so that memory runs
// out as a row's error and not inside a library that cannot take it.
int ThreadsTheAddressSpaceAllows() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return INT_MAX;
    }
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages)) {
        return INT_MAX;
    }
    const unsigned long long used = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    struct rlimit stack;
    constexpr unsigned long long kDefaultStack = 8ULL << 20;
    const unsigned long long stackSize =
        getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
            ? std::max<unsigned long long>(stack.rlim_cur, 1ULL << 20)
            : kDefaultStack;
    // Its raster, its encoder, the headroom and the arena of 64 MiB that malloc may reserve for it.
    constexpr unsigned long long kEachThread = 96ULL << 20;
    const unsigned long long left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    // The calling thread keeps a share for itself.
    const unsigned long long threads = left / (stackSize + kEachThread);
    return threads > 1 ? static_cast<int>(std::min<unsigned long long>(threads - 1, INT_MAX)) : 0;
}

}  // namespace

BatchPipeline::Threads BatchPipeline::ThreadsFor(int jobs, int rows, Files files,
                                                 const ToolIo& io) {
    const int cores = std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
    Threads threads;
    threads.drawers = std::clamp(jobs > 0 ? jobs : cores, 1, std::max(rows, 1));
    switch (files) {
        case Files::None:
            threads.writers = 0;
            break;
        case Files::OnDisk:
            threads.commitGroups = io.CommitsGroups();
            threads.writers = threads.commitGroups ? std::min(threads.drawers + 1, kMaxGroupWriters)
                                                   : std::min(3 * threads.drawers, kMaxWriters);
            break;
        case Files::InMemory:
            threads.writers = std::max(cores - threads.drawers, 0);
            break;
    }
    const int allowed = ThreadsTheAddressSpaceAllows();
    threads.drawers = std::min(threads.drawers, allowed);
    threads.writers = std::min(threads.writers, allowed - threads.drawers);
    // Every drawer and every writer may hold a file being staged at once; the groups shrink to
    // what is left (GroupFor), so the threads are what must fit first.
    const int descriptors = DescriptorsTheLimitAllows();
    threads.drawers = std::min(threads.drawers, descriptors);
    threads.writers = std::clamp(descriptors - threads.drawers, 0, threads.writers);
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
    if (threads.commitGroups && threads.writers > 0) {
        group_ = GroupFor(threads.writers);
    }
    writers_ = Start(threads.writers, start, [this] { WriteLoop(); });
    if (writers_.empty()) {
        group_ = 0;  // no one to commit: the drawers write each file whole
    }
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
        group_ = 0;
    }
    // Enough rows in flight to keep every thread busy while the oldest one waits for its disk,
    // and the drawers while the calling thread hands half a window over and reads the next;
    // with group commits also a group for each committer and one filling, so that the drawers
    // go on while every committer waits for its flush (the open files of that many groups are
    // what GroupFor leaves room for).
    drawRoom_ = 2 * (2 * drawers_.size() + writers_.size()) + 2;
    window_ = drawRoom_ + (writers_.size() + 1) * group_;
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
        if (rows_.size() >= window_) {
            AwaitFront(lock, std::max<std::size_t>(window_ / 2, 1));
        } else if (toDraw_.size() >= drawRoom_) {
            // Rows waiting to be drawn hold their requests; those waiting for a commit, little.
            // As with the window, the calling thread wakes once for half of them.
            awaitingDrawRoom_ = true;
            progress_.wait(lock, [&] { return toDraw_.size() <= drawRoom_ / 2; });
            awaitingDrawRoom_ = false;
        } else {
            return;
        }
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
        if (awaitingDrawRoom_ && toDraw_.size() <= drawRoom_ / 2) {
            awaitingDrawRoom_ = false;
            progress_.notify_one();
        }
        ++drawing_;
        lock.unlock();
        if (context) {
            DrawRow(row, *context);
        } else {
            row.drawFailed = true;  // out of memory, as the row says
            row.render = nullptr;
        }
        lock.lock();
        --drawing_;
        row.drawn = true;
        Settled();
        if (group_ > 0 && !begun_.empty() && CommitDue()) {
            writeWork_.notify_one();
        }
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
    if (group_ > 0) {
        // The drawer writes the file beside its name itself, which costs no more than handing
        // it over; a committer only waits for the group's flush. A full group not yet taken
        // holds the drawers back, so that open files stay within the limit.
        writeSpace_.wait(lock, [&] { return begun_.size() < group_; });
        ++row.pendingWrites;
        BeginOne(lock, row, index, chart);
        return;
    }
    writeSpace_.wait(lock, [&] { return toWrite_.size() < writeRoom_; });
    ++row.pendingWrites;
    toWrite_.push_back({&row, index, std::move(chart)});
    writeWork_.notify_one();
}

void BatchPipeline::WriteLoop() {
    if (group_ > 0) {
        CommitLoop();
        return;
    }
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
    Written(row, chart, written, std::move(error));
}

// With the lock held.
void BatchPipeline::Written(Row& row, std::size_t chart, bool written, QString error) {
    row.charts[chart].written = written;
    row.charts[chart].error = std::move(error);
}

// Whether no chart can come for the group before the calling thread adds a row: then waiting
// for a fuller group would only hold the results back. With the lock held.
bool BatchPipeline::CommitDue() const {
    return toDraw_.empty() && drawing_ == 0;
}

// Commits the groups the drawers fill, each once it is full or once no more charts can come.
void BatchPipeline::CommitLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        writeWork_.wait(lock, [&] {
            return writersClosing_ || (!begun_.empty() && (begun_.size() >= group_ || CommitDue()));
        });
        if (!begun_.empty()) {
            CommitBegun(lock);
        } else if (writersClosing_) {
            return;
        }
    }
}

// Writes a chart beside its name, with the lock held and released meanwhile; one that fails, or
// one written at once, is done.
void BatchPipeline::BeginOne(std::unique_lock<std::mutex>& lock, Row& row, std::size_t chart,
                             const RowChart& data) {
    lock.unlock();
    std::unique_ptr<PendingSave> save;
    QString error;
    bool failed = false;
    try {
        save = BeginChart(data, io_);
    } catch (const std::bad_alloc&) {
        failed = true;
    } catch (const std::exception& e) {
        failed = true;
        error = FailureText(e);
    }
    lock.lock();
    if (save) {
        try {
            begun_.push_back({&row, chart, std::move(save)});
            if (begun_.size() >= group_) {
                writeWork_.notify_one();
            }
            return;
        } catch (const std::bad_alloc&) {
            failed = true;  // the save, dropped, removes what it wrote
        }
    }
    Written(row, chart, !failed, std::move(error));
    --row.pendingWrites;
    Settled();
}

// Puts the files begun so far in place, as one group, without the lock.
void BatchPipeline::CommitBegun(std::unique_lock<std::mutex>& lock) {
    std::vector<Begun> group;
    group.swap(begun_);
    writeSpace_.notify_all();
    lock.unlock();
    std::vector<std::exception_ptr> failures;
    QString failedAll;  // why none was put in place, when the commit itself failed
    bool committed = false;
    {
        std::vector<std::unique_ptr<PendingSave>> saves;
        try {
            saves.reserve(group.size());
            for (Begun& begun : group) {
                saves.push_back(std::move(begun.save));
            }
            failures = io_.CommitSaves(saves);
            committed = failures.size() == saves.size();
        } catch (const std::bad_alloc&) {
        } catch (const std::exception& e) {
            failedAll = FailureText(e);
        }
    }  // what was not put in place is removed before the rows are told
    lock.lock();
    for (std::size_t i = 0; i < group.size(); ++i) {
        const bool written = committed && !failures[i];
        QString error = committed ? (written ? QString() : TextOf(failures[i])) : failedAll;
        Written(*group[i].row, group[i].chart, written, std::move(error));
        --group[i].row->pendingWrites;
    }
    Settled();
}

}  // namespace bio
