#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/render_row.h"
#include "tools/tool_io.h"

namespace bio {

// What a row came to, handed over in row order.
struct RowResult {
    QByteArray json;     // the lines of the charts that were written, in order
    QStringList errors;  // one line per failure, without the row's number
    int charts = 0;      // charts written (or, without files, drawn)
};

// The threads of a batch and the order they keep. Rows are drawn and encoded by `drawers`
// threads (one raster each, so memory grows with them and not with the rows; the shapes of the
// rows' characters come with the rows);
// the files are written by `writers` threads of their own, which hold nothing but the chart in
// hand. On a disk the writers commit the files as groups (ToolIo::BeginSave, CommitSaves): a
// file is written beside its name as soon as it is drawn, and a group of them is flushed and put
// in place at once, when it is full or when no more charts can come before the next row is
// added. At most `window` rows are between being added and being handed over, fewer of them
// waiting to be drawn, and at most `writers` charts wait for a writer, so memory does not grow
// with the batch. Results go to the caller in row order, each only once all the row's files are
// in place.
//
// Threads that cannot be started are done without: with no writer the drawers write, with no
// drawer the calling thread draws and writes each row as it is added. A failure inside a row,
// running out of memory included, is that row's error; it never ends the process.
class BatchPipeline {
  public:
    // Draws one row's charts with the drawing thread's context.
    using Render = std::function<RenderedRow(RenderContext&)>;
    using OnResult = std::function<void(int row, const RowResult&)>;
    // Starts a thread running `body`; throws std::system_error when the system refuses.
    using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

    // How many threads a batch asks for.
    struct Threads {
        int drawers = 1;
        int writers = 0;
        bool commitGroups = false;  // the writers commit files as groups
    };
    // Where the charts' files go, as far as their writing waits.
    enum class Files {
        None,      // no file is written
        OnDisk,    // each file's flush waits for a device
        InMemory,  // tmpfs or ramfs: a flush returns at once
    };
    // --jobs drawers (0: one per core), no more than rows. On a disk, when `io` commits groups,
    // the writers commit them: one more than the drawers, so that one can wait for a group's
    // flush while the next fills, and a few at most, as each keeps its group's files open. On a
    // disk without group commits the writers mostly wait for each file's flush before it
    // replaces its name, so a few per drawer keep the disk busy. In memory a writer never waits: it
    // only helps on a core that no drawer keeps busy, and elsewhere each hand-over to it costs more
    // than the drawer writing the file itself. No writers when no file is written.
    static Threads ThreadsFor(int jobs, int rows, Files files, const ToolIo& io);

    BatchPipeline(Threads threads, ToolIo& io, OnResult onResult,
                  const ThreadStarter& start = StartThread);
    ~BatchPipeline();  // waits for the rows in flight, without handing them over
    BatchPipeline(const BatchPipeline&) = delete;
    BatchPipeline& operator=(const BatchPipeline&) = delete;

    int Drawers() const { return static_cast<int>(drawers_.size()); }
    int Writers() const { return static_cast<int>(writers_.size()); }
    // Why some threads did not start; empty when all did.
    const QString& StartProblem() const { return startProblem_; }

    // Adds the next row (rows come numbered 1, 2, 3 ...), first handing over the finished ones.
    void Add(int row, Render render);
    // Adds a row that needs no drawing: its result goes out in its turn.
    void AddFinished(int row, RowResult result);
    // Waits for every row and hands the rest over.
    void Finish();

    // The rows between being added and being handed over, at most.
    std::size_t Window() const { return window_; }
    // The files a group commit puts in place at most; 0 without group commits.
    std::size_t Group() const { return group_; }

    static std::thread StartThread(std::function<void()> body);

  private:
    struct Chart {
        QByteArray json;
        QString error;  // when not written; empty when memory ran out
        bool written = false;
    };
    struct Row {
        int number = 0;
        Render render;  // freed once drawn
        bool addedFinished = false;
        RowResult finished;  // for a row added finished
        std::vector<Chart> charts;
        bool drawFailed = false;
        QString drawError;  // empty when memory ran out
        int pendingWrites = 0;
        bool drawn = false;
    };
    struct Write {
        Row* row;
        std::size_t chart;
        RowChart data;
    };
    struct Begun {
        Row* row;
        std::size_t chart;
        std::unique_ptr<PendingSave> save;
    };

    void DrawLoop();
    void WriteLoop();
    void CommitLoop();
    void BeginOne(std::unique_lock<std::mutex>& lock, Row& row, std::size_t chart,
                  const RowChart& data);
    void CommitBegun(std::unique_lock<std::mutex>& lock);
    bool CommitDue() const;
    void DrawRow(Row& row, RenderContext& context);
    void Submit(Row& row, RowChart&& chart);
    void WriteOne(Row& row, std::size_t chart, const RowChart& data);
    void Written(Row& row, std::size_t chart, bool written, QString error);
    void Admit(std::unique_lock<std::mutex>& lock);
    void Deliver(std::unique_lock<std::mutex>& lock);
    void AwaitFront(std::unique_lock<std::mutex>& lock, std::size_t count);
    void Settled();
    bool FrontDone(std::size_t count = 1) const;
    static RowResult ResultOf(const Row& row);
    std::vector<std::thread> Start(int count, const ThreadStarter& start,
                                   const std::function<void()>& body);

    ToolIo& io_;
    OnResult onResult_;
    QString startProblem_;
    std::size_t window_ = 1;
    std::size_t drawRoom_ = 1;  // rows waiting for a drawer, at most
    std::size_t writeRoom_ = 1;
    std::size_t group_ = 0;
    std::mutex mutex_;
    std::condition_variable drawWork_;
    std::condition_variable writeWork_;
    std::condition_variable writeSpace_;
    std::condition_variable progress_;  // only the calling thread waits for it
    std::size_t awaited_ = 0;  // the front rows it waits for to be done; 0 when not waiting
    bool awaitingDrawRoom_ = false;
    std::deque<Row> rows_;       // added and not yet handed over, in order
    std::deque<Row*> toDraw_;    // rows waiting for a drawer
    std::deque<Write> toWrite_;  // charts waiting for a writer
    std::vector<Begun> begun_;   // files written beside their names, waiting for a commit
    int drawing_ = 0;            // rows a drawer has in hand
    bool closing_ = false;
    bool writersClosing_ = false;
    std::vector<std::thread> writers_;
    std::vector<std::thread> drawers_;
    std::unique_ptr<RenderContext> ownContext_;  // the calling thread's, when it draws
};

}  // namespace bio
