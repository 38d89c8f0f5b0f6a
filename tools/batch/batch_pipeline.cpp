#include "tools/batch/batch_pipeline.h"

#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace bio {

namespace {

// Files a group commit puts in place at most. A commit costs two journal commits (the flush and
// the folder's sync) whatever its size, so the more files share them the better, as long as a
// row's result is not held back long (512 files are about 70 ms of a batch on 8 cores). 8,000
// rows to ext4 on 8 cores, means of 5 in turns: groups of 64 took 1,465 ms, of 256 1,231 ms,
// of 512 1,054 ms, of 1,024 no less.
constexpr std::size_t kGroupFiles = 512;
// Groups a window on a disk holds room for: the drawers fill the next ones while the delivering
// threads commit. The commits are what a batch on a disk waits for, so the room evens out their
// uneven lengths: with four groups of 64 the batch took 1.65 s, with eight 1.41 s (medians of
// 5); with four groups of 512, 8 % longer than with eight.
constexpr std::size_t kGroupsInFlight = 8;
// Where the open-file limit leaves room for fewer, groups are made smaller so that four fit: at
// ulimit -n 1024, groups of 256 (four in flight) took 1,340 ms, of 512 (two) 1,469 ms.
constexpr std::size_t kFewestGroupsInFlight = 4;
// Groups committed at once, each by a delivering thread of its own: while one waits for its
// flush, the other puts its files in place (a link and a close each, a third of a commit's
// time), which the device does not wait for.
constexpr int kCommitsAtOnce = 2;

// The files the batch may open beside those open now, keeping `spare` for what the program opens
// meanwhile (a font, a folder to sync).
std::size_t OpenFilesLeft(rlim_t spare) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return SIZE_MAX;
    }
    rlim_t open = 64;  // when they cannot be counted
    std::error_code error;
    if (std::filesystem::directory_iterator fds("/proc/self/fd", error); !error) {
        open = static_cast<rlim_t>(std::distance(fds, std::filesystem::directory_iterator()));
    }
    const rlim_t used = open + spare;
    return limit.rlim_cur > used ? static_cast<std::size_t>(limit.rlim_cur - used) : 0;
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
    // The calling thread and the two delivering threads keep a share each.
    const unsigned long long threads = left / (stackSize + kEachThread);
    return threads > 3 ? static_cast<int>(std::min<unsigned long long>(threads - 3, INT_MAX)) : 0;
}

}  // namespace

BatchPipeline::Drawing BatchPipeline::DrawingFor(int jobs, int rows, Files files) {
    const int cores = std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
    // The calling thread reads and shapes the rows, about a twentieth of a drawer's work each.
    // Where files are written whole it draws too while the window is full, as one of the jobs:
    // 8 cores, 8,000 rows to /dev/shm, means of 9-11 in turns: 7 drawers and the calling thread
    // 676 ms; 7 drawers alone 732 ms; 8 drawers and the calling thread 861 ms. On a disk the
    // delivering thread's commits need that core: 7 drawers alone 1,459 ms, 7 drawers and the
    // calling thread 1,675 ms; 8 drawers 1,598 ms against 1,502 ms for 7. A single job keeps a
    // drawer of its own, so that the reading goes on beside it.
    const bool onDisk = files == Files::OnDisk;
    const int byDefault = onDisk ? cores - cores / 8 : cores;
    const int wanted = std::clamp(jobs > 0 ? jobs : byDefault, 1, std::max(rows, 1));
    const Caller caller = !onDisk && wanted > 1 ? Caller::DrawsWhileWaiting : Caller::OnlyReads;
    const int drawers = caller == Caller::DrawsWhileWaiting ? wanted - 1 : wanted;
    // Each drawer may hold a file open while it writes one whole (ulimit -n); a few stay for the
    // fonts the drawing opens on its way.
    const int descriptors = static_cast<int>(std::clamp<std::size_t>(OpenFilesLeft(4), 1, INT_MAX));
    return {std::min({drawers, ThreadsTheAddressSpaceAllows(), descriptors}), caller};
}

std::thread BatchPipeline::StartThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

// Starts a thread running `body`; when the system refuses, says why and returns none.
std::thread BatchPipeline::TryStart(const ThreadStarter& start, std::function<void()> body) {
    try {
        return start(std::move(body));
    } catch (const std::system_error& e) {
        // A limit on threads (ulimit -u) or on memory for their stacks.
        startProblem_ = QString::fromLocal8Bit(e.code().message().c_str());
        return {};
    }
}

BatchPipeline::BatchPipeline(int drawers, Files files, ToolIo& io, OnResult onResult,
                             const ThreadStarter& start, Caller caller)
    : io_(io), onResult_(std::move(onResult)), caller_(caller) {
    drawers_.reserve(static_cast<std::size_t>(std::max(drawers, 0)));
    for (int i = 0; i < drawers; ++i) {
        std::thread drawer = TryStart(start, [this] { DrawLoop(); });
        if (!drawer.joinable()) {
            break;
        }
        drawers_.push_back(std::move(drawer));
    }
    // Only where a delivery waits for flushes, and only beside drawers that all started: without
    // them the calling thread draws and delivers each row, and a system that refused a drawer
    // would refuse these threads too. Where files are written whole, waking a thread for each row
    // cost more than the drawers delivering: 8,000 rows to /dev/shm took 1.50 s against 1.39 s
    // (medians of 5).
    for (int i = 0; i < kCommitsAtOnce && files == Files::OnDisk && !drawers_.empty() &&
                    startProblem_.isEmpty();
         ++i) {
        std::thread deliverer = TryStart(start, [this] { DeliverLoop(); });
        if (deliverer.joinable()) {
            deliverers_.push_back(std::move(deliverer));
        }
    }
    // The one bound on the rows in flight, counted in charts, since each holds a chart's lines
    // and, staged, an open file: two for each drawer (one in hand and one waiting, so that no
    // drawer waits for the calling thread to read the next row) and two for the thread that
    // delivers; on a disk also kGroupsInFlight groups, so that the drawers go on filling groups
    // while the delivering threads wait for flushes. As staged files stay open until their
    // commit, on a disk the window also keeps within the limit of open files.
    const std::size_t drawing = 2 * drawers_.size() + 2;
    if (files == Files::OnDisk) {
        const std::size_t open = OpenFilesLeft(16);
        stageRoom_ = open;
        group_ = std::clamp<std::size_t>(
            open > drawing ? (open - drawing) / kFewestGroupsInFlight : 1, 1, kGroupFiles);
        window_ = std::min(drawing + kGroupsInFlight * group_, std::max<std::size_t>(open, 1));
    } else {
        // Written whole, a drawn row holds only its JSON lines, so the window can be deeper:
        // the calling thread wakes at half a window and reads each row in 25-40 us, and with
        // two rows a drawer the drawers ran dry meanwhile. 8,000 rows to /dev/shm on 8 cores
        // took 3 % less time with eight rows a drawer, and no less with sixteen (medians of 11
        // runs in turns); peak memory did not move.
        window_ = 4 * drawing;
    }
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
        drawersDone_ = true;
    }
    deliverWork_.notify_all();
    for (std::thread& thread : deliverers_) {
        thread.join();
    }
}

void BatchPipeline::Add(int row, Render render, int charts) {
    std::unique_lock lock(mutex_);
    RethrowHandOverFailure();
    const auto weight = static_cast<std::size_t>(std::max(charts, 1));
    AwaitRoom(lock, weight);
    Row& added = rows_.emplace_back();
    added.number = row;
    added.weight = static_cast<int>(weight);
    added.render = std::move(render);
    inFlight_ += weight;
    if (!drawers_.empty()) {
        toDraw_.push_back(&added);
        drawWork_.notify_one();
        return;
    }
    ++drawing_;
    lock.unlock();
    DrawRow(added, ownContext_);
    lock.lock();
    --drawing_;
    Drawn(lock, added);
}

void BatchPipeline::AddFinished(int row, RowResult result) {
    std::unique_lock lock(mutex_);
    RethrowHandOverFailure();
    AwaitRoom(lock, 1);
    Row& added = rows_.emplace_back();
    added.number = row;
    added.finished = std::move(result);
    inFlight_ += 1;
    Drawn(lock, added);
}

void BatchPipeline::Finish() {
    std::unique_lock lock(mutex_);
    AwaitInFlight(lock, 0);
    RethrowHandOverFailure();
}

void BatchPipeline::RethrowHandOverFailure() const {
    if (handOverFailure_) {
        std::rethrow_exception(handOverFailure_);
    }
}

// A full window waits until half of it is free, so that the calling thread wakes once for half
// a window of rows rather than once a row.
void BatchPipeline::AwaitRoom(std::unique_lock<std::mutex>& lock, std::size_t weight) {
    if (rows_.empty() || inFlight_ + weight <= window_) {
        return;
    }
    AwaitInFlight(lock, weight <= window_ ? std::min(window_ - weight, window_ / 2) : 0);
}

void BatchPipeline::AwaitInFlight(std::unique_lock<std::mutex>& lock, std::size_t level) {
    while (inFlight_ > level && !handOverFailure_) {
        if (caller_ == Caller::DrawsWhileWaiting && !toDraw_.empty()) {
            DrawNext(lock, ownContext_);
            continue;
        }
        readerAwaits_ = level;  // again after every wake: WakeReader clears it when it notifies
        handedOver_.wait(lock);
    }
    readerAwaits_.reset();
}

// With the lock held, whenever rows have gone: wakes the calling thread only once what it
// waits for is there.
void BatchPipeline::WakeReader() {
    if (readerAwaits_ && (inFlight_ <= *readerAwaits_ || handOverFailure_)) {
        readerAwaits_.reset();
        handedOver_.notify_one();
    }
}

void BatchPipeline::DrawLoop() {
    std::unique_ptr<RenderContext> context;
    std::unique_lock lock(mutex_);
    for (;;) {
        drawWork_.wait(lock, [&] { return closing_ || !toDraw_.empty(); });
        if (toDraw_.empty()) {
            return;
        }
        DrawNext(lock, context);
    }
}

// With the lock held, released meanwhile: draws the next row waiting for a drawer.
void BatchPipeline::DrawNext(std::unique_lock<std::mutex>& lock,
                             std::unique_ptr<RenderContext>& context) {
    Row& row = *toDraw_.front();
    toDraw_.pop_front();
    ++drawing_;
    lock.unlock();
    DrawRow(row, context);
    lock.lock();
    --drawing_;
    Drawn(lock, row);
}

// A delivering thread: delivers whenever rows were drawn, until the drawers have stopped and
// the last row is delivered.
void BatchPipeline::DeliverLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        deliverWork_.wait(lock, [&] { return deliverDue_ || drawersDone_; });
        deliverDue_ = false;
        Deliver(lock);
        if (drawersDone_) {
            return;  // every row was drawn: Deliver took them all
        }
    }
}

// With the lock held, once `row` is drawn: delivers, or wakes a delivering thread when the row
// is the next one it waits for, or when no more charts can come for its group.
void BatchPipeline::Drawn(std::unique_lock<std::mutex>& lock, Row& row) {
    row.drawn = true;
    if (deliverers_.empty()) {
        Deliver(lock);
    } else if (&row == &rows_[cut_ + grouped_] || (toDraw_.empty() && drawing_ == 0)) {
        deliverDue_ = true;
        deliverWork_.notify_one();
    }
}

// Runs on a drawer (or the calling thread) without the lock: the row is its own until drawn.
void BatchPipeline::DrawRow(Row& row, std::unique_ptr<RenderContext>& context) {
    try {
        if (!context) {
            context = std::make_unique<RenderContext>();  // the first raster may not fit
        }
        RenderedRow drawn = row.render(*context);
        row.render = nullptr;  // frees what the row's drawing held
        row.charts.reserve(drawn.charts.size());
        // A row with more files than may be open at once writes each whole instead of staging
        // them for its group.
        const bool stage = group_ > 0 && drawn.charts.size() <= stageRoom_;
        bool written = true;
        for (RowChart& chart : drawn.charts) {
            Chart& kept = row.charts.emplace_back();
            kept.json = std::move(chart.json);
            try {
                if (stage) {
                    kept.save = BeginChart(chart, io_);
                } else {
                    WriteChart(chart, io_);
                }
            } catch (...) {
                kept.failure = CaughtFailure();
                written = false;
                break;  // as a single run, a row stops at the month it cannot write
            }
            chart.bytes = {};  // written or staged: the next chart's bytes need not wait
        }
        if (written) {
            row.failure = std::move(drawn.failure);
        }
    } catch (...) {
        row.failure = CaughtFailure();
    }
    row.render = nullptr;
}

// The in-order stage, with the lock held and released meanwhile: gathers the drawn rows into a
// group, commits it when it is full or no more charts can come for it, and hands the rows of
// committed groups over in order. Several threads may be in it at once: each commits a group of
// its own (at most kCommitsAtOnce of them), and one at a time hands rows over.
void BatchPipeline::Deliver(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        // Rows handed over first: they make room in the window for the drawers.
        bool progressed = false;
        if (!handingOver_ && !cuts_.empty() && cuts_.front().committed) {
            handingOver_ = true;
            HandOver(lock);
            handingOver_ = false;
            progressed = true;
        }
        if (!CutGroup(lock) && !progressed) {
            return;
        }
    }
}

// Gathers the rows drawn after the cut groups into the next group and, when that can go, cuts
// and commits it. Returns whether a group was cut.
bool BatchPipeline::CutGroup(std::unique_lock<std::mutex>& lock) {
    while (cut_ + grouped_ < rows_.size() && rows_[cut_ + grouped_].drawn &&
           (group_ == 0 || groupFiles_ < group_)) {
        for (const Chart& chart : rows_[cut_ + grouped_].charts) {
            groupFiles_ += chart.save ? 1 : 0;
        }
        ++grouped_;
    }
    if (grouped_ == 0) {
        return false;
    }
    if (groupFiles_ > 0) {
        // A group waits to be full only while more charts can come for it; once none can
        // before the next row is read, waiting would only hold the results back.
        const bool more = !toDraw_.empty() || drawing_ > 0;
        if ((groupFiles_ < group_ && more) || committing_ >= kCommitsAtOnce) {
            return false;
        }
    }
    std::vector<Row*> rows;
    rows.reserve(grouped_);
    for (std::size_t i = 0; i < grouped_; ++i) {
        rows.push_back(&rows_[cut_ + i]);
    }
    const bool staged = groupFiles_ > 0;
    cuts_.push_back({grouped_, !staged});
    Cut& cut = cuts_.back();  // stays in place: only groups before it leave meanwhile
    cut_ += grouped_;
    grouped_ = 0;
    groupFiles_ = 0;
    if (staged) {
        ++committing_;
        // The rows drawn meanwhile may already make the next group: another delivering thread
        // looks at once rather than at the next row drawn.
        if (deliverers_.size() > 1) {
            deliverDue_ = true;
            deliverWork_.notify_one();
        }
        CommitGroup(lock, rows);
        --committing_;
        cut.committed = true;
    }
    return true;
}

// Puts the staged files of `rows`, a cut group, in place as one group, without the lock.
void BatchPipeline::CommitGroup(std::unique_lock<std::mutex>& lock, const std::vector<Row*>& rows) {
    std::vector<Chart*> staged;
    std::vector<std::unique_ptr<PendingSave>> saves;
    std::vector<std::optional<Failure>> failures;
    std::optional<Failure> failedAll;  // why none was put in place
    try {
        for (Row* row : rows) {
            for (Chart& chart : row->charts) {
                if (chart.save) {
                    staged.push_back(&chart);
                    saves.push_back(std::move(chart.save));
                    saves.back()->row = row->number;
                }
            }
        }
        lock.unlock();
        failures = io_.CommitSaves(saves);
        if (failures.size() != saves.size()) {
            failures.resize(saves.size());
        }
    } catch (...) {
        failedAll = CaughtFailure();
    }
    saves.clear();  // what was not put in place is removed before the rows are told
    if (!lock.owns_lock()) {
        lock.lock();
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        staged[i]->failure = failedAll ? failedAll : std::move(failures[i]);
    }
    for (Row* row : rows) {
        for (Chart& chart : row->charts) {
            if (chart.save) {  // not reached when the group was gathered
                chart.save.reset();
                chart.failure = failedAll;
            }
        }
    }
}

// Hands the rows of the committed groups at the front over, in order, without the lock.
void BatchPipeline::HandOver(std::unique_lock<std::mutex>& lock) {
    while (!cuts_.empty() && cuts_.front().committed) {
        for (std::size_t left = cuts_.front().rows; left > 0; --left) {
            Row row = std::move(rows_.front());
            rows_.pop_front();
            --cut_;
            if (!closing_ && !handOverFailure_) {
                lock.unlock();
                std::exception_ptr failure;
                try {
                    onResult_(row.number, ResultOf(row));
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                if (failure) {
                    handOverFailure_ = failure;
                }
            }  // else the batch is ending: its files are placed, nobody hears of them
            // Only now: Finish returns once the last row is handed over, not while it is.
            inFlight_ -= static_cast<std::size_t>(row.weight);
            WakeReader();
        }
        cuts_.pop_front();
    }
}

RowResult BatchPipeline::ResultOf(Row& row) {
    if (row.finished) {
        return std::move(*row.finished);
    }
    RowResult result;
    for (Chart& chart : row.charts) {
        if (chart.failure) {
            // The row stops there, as a single run does: the months after it were not placed.
            result.failures.push_back(std::move(*chart.failure));
            break;
        } else {
            result.json += chart.json;
            ++result.charts;
        }
    }
    if (row.failure) {
        result.failures.push_back(std::move(*row.failure));
    }
    return result;
}

}  // namespace bio
