#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "request/failure.h"
#include "tools/batch/batch_plan.h"
#include "tools/chart_delivery.h"
#include "tools/tool_io.h"

namespace bio {

// What a row came to, handed over in row order.
struct RowResult {
    QByteArray json;                // the lines of the charts that were written, in order
    std::vector<Failure> failures;  // what went wrong, in order
    int charts = 0;                 // charts written (or, without files, drawn)
};

// A batch in three stages, sized by a BatchPlan (tools/batch/batch_plan.h):
//
//   1. read: the calling thread adds the rows, in order (Add, AddFinished);
//   2. draw: a pool of drawers draws and encodes them, each on its own raster, as many at once as
//      there are drawers; a drawer then writes the row's files: whole where a flush never waits
//      (a folder in memory, standard output, a descriptor name), else staged beside their names;
//   3. deliver: in row order, the staged files of the rows done so far are put in place as one
//      group (ToolIo::CommitSaves), then each row's result is handed over (its JSON lines, its
//      failures, the progress), each only once its files are in place, one group at a time.
//      Where the plan has a delivering thread (on a disk), it delivers, so that no drawer waits
//      for a flush. Elsewhere, and where the system refuses that thread, whichever thread
//      finished the oldest row delivers.
//
// Each row goes through these states, in this order, and leaves each only for the next:
//
//   Queued      added, waiting for a drawer (a row added finished starts as Drawn)
//     | a drawer, or the calling thread, takes it
//   Drawing     its charts drawn and encoded, its files written whole or staged, by one thread
//     | done, whatever failed
//   Drawn       waiting for the rows before it to be gathered
//     | a delivering thread reaches it in row order
//   Gathered    in the group being gathered, its staged files counted
//     | the group is cut: full, or no more charts can come for it
//   Committing  its group's staged files being put in place (skipped by a group with none)
//     | the commit is done, each file in place or failed
//   Placed      waiting for the rows before it to be handed over; then handed over and gone
//
// From the front, the rows in flight are therefore Placed (groups committed), Committing (at
// most one group), Gathered (one group), then Drawn, Drawing or Queued in any mix.
//
// The calling thread may also draw: while the window is full, rather than wait it draws the next
// row itself (BatchCaller::DrawsWhileWaiting), so that its core is not idle for the most part.
// Threads that cannot be started are done without: with no drawer the calling thread draws each
// row as it is added. A failure inside a row, running out of memory included, is that row's; it
// never ends the process.
class BatchPipeline {
  public:
    // Draws one row's charts with the drawing thread's context.
    using Render = std::function<RenderedRow(RenderContext&)>;
    // Called in row order, by one thread at a time.
    using OnResult = std::function<void(int row, const RowResult&)>;
    // Starts a thread running `body`; throws std::system_error when the system refuses.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    BatchPipeline(const BatchPlan& plan, ToolIo& io, OnResult onResult,
                  const ThreadStarter& start = StartThread);
    ~BatchPipeline();  // waits for the rows in flight, without handing them over
    BatchPipeline(const BatchPipeline&) = delete;
    BatchPipeline& operator=(const BatchPipeline&) = delete;

    // The plan in force: the one given, less the threads the system refused.
    const BatchPlan& Plan() const { return plan_; }
    int Drawers() const { return static_cast<int>(drawers_.size()); }
    // Why some threads did not start; empty when all did.
    const QString& StartProblem() const { return startProblem_; }

    // Adds the next row (rows come numbered 1, 2, 3 ...), of `charts` charts, once there is room
    // for them in the window (a row of more than the window holds is added alone). Rethrows what
    // handing a row over threw.
    void Add(int row, Render render, int charts = 1);
    // Adds a row that needs no drawing: its result goes out in its turn.
    void AddFinished(int row, RowResult result);
    // Waits until every row is handed over.
    void Finish();

    static std::thread StartThread(std::function<void()> body);

  private:
    enum class RowState { Queued, Drawing, Drawn, Gathered, Committing, Placed };
    struct Chart {
        QByteArray json;
        std::optional<Failure> failure;     // when not written
        std::unique_ptr<PendingSave> save;  // staged, waiting for its group's commit
    };
    struct Row {
        int number = 0;
        int weight = 1;  // its charts, as the window counts them
        RowState state = RowState::Queued;
        Render render;                      // freed once drawn
        std::optional<RowResult> finished;  // for a row added finished
        std::vector<Chart> charts;
        std::optional<Failure> failure;  // why the rest of its charts were not drawn
    };
    // The rows Gathered: the last ones before rows_[ungathered_].
    struct Gathering {
        std::size_t rows = 0;
        std::size_t files = 0;  // their staged files
    };

    std::thread TryStart(const ThreadStarter& start, std::function<void()> body);
    void DrawLoop();
    void DeliverLoop();
    // These take the lock held, and give it back held; the first three release it meanwhile,
    // for the drawing, a commit or a hand-over, and Await* while they wait or draw.
    void Draw(std::unique_lock<std::mutex>& lock, Row& row,
              std::unique_ptr<RenderContext>& context);
    void Commit(std::unique_lock<std::mutex>& lock, const std::vector<Row*>& rows);
    void HandOver(std::unique_lock<std::mutex>& lock);
    void Drawn(std::unique_lock<std::mutex>& lock, Row& row);
    void Deliver(std::unique_lock<std::mutex>& lock);
    void AwaitRoom(std::unique_lock<std::mutex>& lock, std::size_t weight);
    void AwaitInFlight(std::unique_lock<std::mutex>& lock, std::size_t level);
    // These run with the lock held throughout.
    bool CutGroup(std::vector<Row*>& staged);
    void WakeReader();
    void RethrowHandOverFailure() const;
    // Without the lock: the row is the drawing thread's own until it is Drawn.
    void DrawRow(Row& row, std::unique_ptr<RenderContext>& context);
    static RowResult ResultOf(Row& row);

    ToolIo& io_;
    OnResult onResult_;
    BatchPlan plan_;
    QString startProblem_;
    std::mutex mutex_;
    std::condition_variable drawWork_;     // drawers wait for rows
    std::condition_variable deliverWork_;  // the delivering thread waits for rows drawn
    std::condition_variable handedOver_;   // the calling thread waits for room, or the end
    std::deque<Row> rows_;                 // added and not yet handed over, in order
    std::deque<Row*> toDraw_;              // the rows Queued, in order
    int drawing_ = 0;                      // the rows Drawing
    std::size_t inFlight_ = 0;             // the weight of rows_
    std::size_t ungathered_ = 0;           // the index in rows_ of the first row not yet gathered
    Gathering gathering_;
    bool committing_ = false;   // a group is Committing
    bool handingOver_ = false;  // a thread hands rows over
    bool deliverDue_ = false;   // rows were drawn that no delivering thread has looked at
    std::optional<std::size_t> readerAwaits_;  // the weight in flight the calling thread waits for
    bool closing_ = false;
    bool drawersDone_ = false;            // closing, and every drawer has stopped
    std::exception_ptr handOverFailure_;  // what OnResult threw, for the calling thread
    std::vector<std::thread> drawers_;
    std::vector<std::thread> deliverers_;        // none when the plan has none, or it was refused
    std::unique_ptr<RenderContext> ownContext_;  // the calling thread's, when it draws
};

}  // namespace bio
