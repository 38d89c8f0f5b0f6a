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
#include "tools/chart_delivery.h"
#include "tools/tool_io.h"

namespace bio {

// What a row came to, handed over in row order.
struct RowResult {
    QByteArray json;                // the lines of the charts that were written, in order
    std::vector<Failure> failures;  // what went wrong, in order
    int charts = 0;                 // charts written (or, without files, drawn)
};

// A batch in three stages:
//
//   1. read: the calling thread adds the rows, in order (Add, AddFinished);
//   2. draw: a pool of drawers draws and encodes them, each on its own raster, as many at once as
//      there are drawers; a drawer then writes the row's files: whole where a flush never waits
//      (a folder in memory, standard output, a descriptor name), else staged beside their names;
//   3. deliver: in row order, the staged files of the rows done so far are put in place as one
//      group (ToolIo::CommitSaves), then each row's result is handed over (its JSON lines, its
//      failures, the progress), each only once its files are in place. On a disk two threads of
//      their own deliver, so that no drawer waits for a flush, and one group's flush goes on
//      while the other's files take their names; the results still go out in row order.
//      Elsewhere, and where the system refuses those threads, whichever thread finished the
//      oldest row delivers.
//
// The calling thread may also draw: while the window is full, rather than wait it draws the next
// row itself (Caller::DrawsWhileWaiting), so that its core is not idle for the most part.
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

    // Where the charts' files go, as far as their writing waits.
    enum class Files {
        None,      // no file is written
        OnDisk,    // each file's flush waits for a device: files are committed as groups
        InMemory,  // tmpfs or ramfs: a flush returns at once, so each file is written whole
    };
    // What the calling thread does besides reading the rows.
    enum class Caller {
        OnlyReads,          // it waits while the window is full
        DrawsWhileWaiting,  // it draws rows while the window is full
    };
    // The threads that draw --jobs rows at once, no more than there are rows nor than the address
    // space leaves room for: drawers, and where files are not written to a disk and there are
    // two jobs or more, the calling thread as one of them. By default (0) a job a core, or on a
    // disk one less for every eight cores.
    struct Drawing {
        int drawers;
        Caller caller;
    };
    static Drawing DrawingFor(int jobs, int rows, Files files);

    BatchPipeline(int drawers, Files files, ToolIo& io, OnResult onResult,
                  const ThreadStarter& start = StartThread, Caller caller = Caller::OnlyReads);
    ~BatchPipeline();  // waits for the rows in flight, without handing them over
    BatchPipeline(const BatchPipeline&) = delete;
    BatchPipeline& operator=(const BatchPipeline&) = delete;

    int Drawers() const { return static_cast<int>(drawers_.size()); }
    // Why some threads did not start; empty when all did.
    const QString& StartProblem() const { return startProblem_; }

    // Adds the next row (rows come numbered 1, 2, 3 ...), of `charts` charts, once there is room
    // for them. Rethrows what handing a row over threw.
    void Add(int row, Render render, int charts = 1);
    // Adds a row that needs no drawing: its result goes out in its turn.
    void AddFinished(int row, RowResult result);
    // Waits until every row is handed over.
    void Finish();

    // The charts between being added and being handed over, at most (a row of more is added
    // alone).
    std::size_t Window() const { return window_; }
    // The staged files a commit puts in place at most (or those of one row, when more); 0 when
    // the drawers write files whole.
    std::size_t Group() const { return group_; }

    static std::thread StartThread(std::function<void()> body);

  private:
    struct Chart {
        QByteArray json;
        std::optional<Failure> failure;     // when not written
        std::unique_ptr<PendingSave> save;  // staged, waiting for its group's commit
    };
    struct Row {
        int number = 0;
        int weight = 1;  // its charts, as the window counts them
        Render render;   // freed once drawn
        bool drawn = false;
        std::optional<RowResult> finished;  // for a row added finished
        std::vector<Chart> charts;
        std::optional<Failure> failure;  // why the rest of its charts were not drawn
    };

    std::thread TryStart(const ThreadStarter& start, std::function<void()> body);
    void DrawLoop();
    void DeliverLoop();
    void DrawRow(Row& row, std::unique_ptr<RenderContext>& context);
    void DrawNext(std::unique_lock<std::mutex>& lock, std::unique_ptr<RenderContext>& context);
    void Drawn(std::unique_lock<std::mutex>& lock, Row& row);
    void AwaitRoom(std::unique_lock<std::mutex>& lock, std::size_t weight);
    void AwaitInFlight(std::unique_lock<std::mutex>& lock, std::size_t level);
    void RethrowHandOverFailure() const;
    void Deliver(std::unique_lock<std::mutex>& lock);
    bool CutGroup(std::unique_lock<std::mutex>& lock);
    void CommitGroup(std::unique_lock<std::mutex>& lock, const std::vector<Row*>& rows);
    void HandOver(std::unique_lock<std::mutex>& lock);
    void WakeReader();
    static RowResult ResultOf(Row& row);

    ToolIo& io_;
    OnResult onResult_;
    QString startProblem_;
    std::size_t window_ = 1;
    std::size_t group_ = 0;
    std::size_t stageRoom_ = 0;  // files a drawer may stage at once (open-file limit)
    std::mutex mutex_;
    std::condition_variable drawWork_;     // drawers wait for rows
    std::condition_variable deliverWork_;  // the delivering threads wait for rows drawn
    std::condition_variable handedOver_;   // the calling thread waits for room, or the end
    std::deque<Row> rows_;                 // added and not yet handed over, in order
    std::deque<Row*> toDraw_;              // rows waiting for a drawer
    int drawing_ = 0;                      // rows a drawer has in hand
    std::size_t inFlight_ = 0;             // the weight of rows_
    // The first rows of rows_ make groups cut for their commit, in order: cut_ rows in all, each
    // group's rows and whether its commit is done. The next grouped_ rows, drawn, make the group
    // being gathered, with groupFiles_ staged files.
    struct Cut {
        std::size_t rows;
        bool committed;
    };
    std::deque<Cut> cuts_;
    std::size_t cut_ = 0;
    std::size_t grouped_ = 0;
    std::size_t groupFiles_ = 0;
    int committing_ = 0;        // groups in their commit now
    bool handingOver_ = false;  // a thread hands rows over
    bool deliverDue_ = false;   // rows were drawn that no delivering thread has looked at
    std::optional<std::size_t> readerAwaits_;  // the weight in flight the calling thread waits for
    bool closing_ = false;
    bool drawersDone_ = false;            // closing, and every drawer has stopped
    std::exception_ptr handOverFailure_;  // what OnResult threw, for the calling thread
    std::vector<std::thread> drawers_;
    std::vector<std::thread> deliverers_;        // none when the system refused them
    std::unique_ptr<RenderContext> ownContext_;  // the calling thread's, when it draws
    Caller caller_;
};

}  // namespace bio
