#include "tools/batch/batch_pipeline.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace bio {

namespace {

// Releases a held lock for the length of a scope, and takes it again at its end whatever the
// scope throws.
class Unlocked {
  public:
    explicit Unlocked(std::unique_lock<std::mutex>& lock) : lock_(lock) { lock_.unlock(); }
    ~Unlocked() { lock_.lock(); }
    Unlocked(const Unlocked&) = delete;
    Unlocked& operator=(const Unlocked&) = delete;

  private:
    std::unique_lock<std::mutex>& lock_;
};

}  // namespace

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

BatchPipeline::BatchPipeline(const BatchPlan& plan, ToolIo& io, OnResult onResult,
                             const ThreadStarter& start)
    : io_(io), onResult_(std::move(onResult)), plan_(plan) {
    drawers_.reserve(static_cast<std::size_t>(std::max(plan.drawers, 0)));
    for (int i = 0; i < plan.drawers; ++i) {
        std::thread drawer = TryStart(start, [this] { DrawLoop(); });
        if (!drawer.joinable()) {
            break;
        }
        drawers_.push_back(std::move(drawer));
    }
    plan_ = WithDrawersStarted(plan, Drawers());
    for (int i = 0; i < plan_.deliverers; ++i) {
        std::thread deliverer = TryStart(start, [this] { DeliverLoop(); });
        if (!deliverer.joinable()) {
            break;
        }
        deliverers_.push_back(std::move(deliverer));
    }
    plan_.deliverers = static_cast<int>(deliverers_.size());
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
    if (drawers_.empty()) {
        Draw(lock, added, ownContext_);
        return;
    }
    toDraw_.push_back(&added);
    drawWork_.notify_one();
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
    const std::size_t window = plan_.window;
    if (rows_.empty() || inFlight_ + weight <= window) {
        return;
    }
    AwaitInFlight(lock, weight <= window ? std::min(window - weight, window / 2) : 0);
}

void BatchPipeline::AwaitInFlight(std::unique_lock<std::mutex>& lock, std::size_t level) {
    while (inFlight_ > level && !handOverFailure_) {
        if (plan_.caller == BatchCaller::DrawsWhileWaiting && !toDraw_.empty()) {
            Row& row = *toDraw_.front();
            toDraw_.pop_front();
            Draw(lock, row, ownContext_);
            continue;
        }
        readerAwaits_ = level;  // again after every wake: WakeReader clears it when it notifies
        handedOver_.wait(lock);
    }
    readerAwaits_.reset();
}

// Whenever rows have gone: wakes the calling thread only once what it waits for is there.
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
        Row& row = *toDraw_.front();
        toDraw_.pop_front();
        Draw(lock, row, context);
    }
}

// The delivering thread: delivers whenever rows were drawn, until the drawers have stopped and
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

// Takes a row out of the queue, Queued to Drawing to Drawn.
void BatchPipeline::Draw(std::unique_lock<std::mutex>& lock, Row& row,
                         std::unique_ptr<RenderContext>& context) {
    row.state = RowState::Drawing;
    ++drawing_;
    {
        const Unlocked unlocked(lock);
        DrawRow(row, context);
    }
    --drawing_;
    Drawn(lock, row);
}

// Delivers, or wakes a delivering thread when the row is the next one to gather, or when no
// more charts can come for the group being gathered.
void BatchPipeline::Drawn(std::unique_lock<std::mutex>& lock, Row& row) {
    row.state = RowState::Drawn;
    if (deliverers_.empty()) {
        Deliver(lock);
    } else if (&row == &rows_[ungathered_] || (toDraw_.empty() && drawing_ == 0)) {
        deliverDue_ = true;
        deliverWork_.notify_one();
    }
}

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
        const bool stage = plan_.group > 0 && drawn.charts.size() <= plan_.stageRoom;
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

// The in-order stage: hands the Placed rows at the front over, gathers the Drawn rows into a
// group and cuts it when it can go, and commits what it cut, until nothing more can be done now.
// Where the drawers deliver, several threads may be in it at once: one at a time commits a group,
// and one at a time hands rows over.
void BatchPipeline::Deliver(std::unique_lock<std::mutex>& lock) {
    std::vector<Row*> staged;
    for (;;) {
        // Rows handed over first: they make room in the window for the drawers.
        bool progressed = false;
        if (!handingOver_ && !rows_.empty() && rows_.front().state == RowState::Placed) {
            handingOver_ = true;
            HandOver(lock);
            handingOver_ = false;
            progressed = true;
        }
        staged.clear();
        if (CutGroup(staged)) {
            progressed = true;
            if (!staged.empty()) {
                committing_ = true;
                Commit(lock, staged);
                committing_ = false;
            }
        }
        if (!progressed) {
            return;
        }
    }
}

// Gathers the Drawn rows that follow the group being gathered and, when that group can go, cuts
// it: its rows become Committing, with `staged` set to them, or at once Placed when none of
// them has a staged file. Returns whether a group was cut.
bool BatchPipeline::CutGroup(std::vector<Row*>& staged) {
    while (ungathered_ < rows_.size() && rows_[ungathered_].state == RowState::Drawn &&
           (plan_.group == 0 || gathering_.files < plan_.group)) {
        Row& row = rows_[ungathered_];
        row.state = RowState::Gathered;
        for (const Chart& chart : row.charts) {
            gathering_.files += chart.save ? 1 : 0;
        }
        ++gathering_.rows;
        ++ungathered_;
    }
    if (gathering_.rows == 0) {
        return false;
    }
    if (gathering_.files > 0) {
        // A group waits to be full only while more charts can come for it; once none can
        // before the next row is read, waiting would only hold the results back.
        const bool more = !toDraw_.empty() || drawing_ > 0;
        if ((gathering_.files < plan_.group && more) || committing_) {
            return false;
        }
        staged.reserve(gathering_.rows);
    }
    const RowState cut = gathering_.files > 0 ? RowState::Committing : RowState::Placed;
    for (std::size_t i = ungathered_ - gathering_.rows; i < ungathered_; ++i) {
        rows_[i].state = cut;
        if (cut == RowState::Committing) {
            staged.push_back(&rows_[i]);
        }
    }
    gathering_ = {};
    return true;
}

// Puts the staged files of `rows`, a group cut, in place as one group, without the lock: the
// rows stay where they are meanwhile, as only Placed rows leave. Then they are Placed.
void BatchPipeline::Commit(std::unique_lock<std::mutex>& lock, const std::vector<Row*>& rows) {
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
    } catch (...) {
        failedAll = CaughtFailure();
    }
    {
        const Unlocked unlocked(lock);
        if (!failedAll) {
            try {
                failures = io_.CommitSaves(saves);
                if (failures.size() != saves.size()) {
                    failures.resize(saves.size());
                }
            } catch (...) {
                failedAll = CaughtFailure();
            }
        }
        saves.clear();  // what was not put in place is removed before the rows are told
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
        row->state = RowState::Placed;
    }
}

// Hands the Placed rows at the front over, in order, without the lock while each is told.
void BatchPipeline::HandOver(std::unique_lock<std::mutex>& lock) {
    while (!rows_.empty() && rows_.front().state == RowState::Placed) {
        Row row = std::move(rows_.front());
        rows_.pop_front();
        --ungathered_;
        if (!closing_ && !handOverFailure_) {
            std::exception_ptr failure;
            {
                const Unlocked unlocked(lock);
                try {
                    onResult_(row.number, ResultOf(row));
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            if (failure) {
                handOverFailure_ = failure;
            }
        }  // else the batch is ending: its files are placed, nobody hears of them
        // Only now: Finish returns once the last row is handed over, not while it is.
        inFlight_ -= static_cast<std::size_t>(row.weight);
        WakeReader();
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
