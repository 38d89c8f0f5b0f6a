// The batch's stages in-process: the pipeline's order, back-pressure and failure isolation with
// a recording ToolIo, and RenderRow as the pure function the drawers run.
#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "chart/assets/chart_template.h"
#include "chart/chart_renderer.h"
#include "chart/shared_glyphs.h"
#include "output/chart_file.h"
#include "output/files/file_writer.h"
#include "request/render_row.h"
#include "tools/batch/batch_pipeline.h"
#include "tools/batch/batch_plan.h"
#include "tools/tool_io.h"
#include "tools/tool_messages.h"

namespace {

using namespace std::chrono_literals;
using bio::BatchPipeline;
using bio::RenderContext;
using bio::RenderedRow;
using bio::RowChart;
using bio::RowResult;

// Keeps what the pipeline writes, and fails the writes of the names it is told to: those under
// "fail/" when written, those under "late/" when committed. With `commitGroups`, a file only
// takes its name at the commit of its group, and the groups are kept.
class RecordingIo : public bio::ToolIo {
  public:
    explicit RecordingIo(bool commitGroups = false) : commitGroups_(commitGroups) {}
    using ToolIo::WriteOut;
    void WriteOut(std::span<const unsigned char> bytes) override {
        const std::lock_guard lock(mutex_);
        out_.append(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
    }
    void WriteErr(const QByteArray& text) override {
        const std::lock_guard lock(mutex_);
        err_ += text;
    }
    bool ErrIsTerminal() const override { return false; }
    void SaveFile(const QString& path, std::span<const unsigned char> bytes) override {
        const std::lock_guard lock(mutex_);
        if (path.startsWith(QLatin1String("fail/"))) {
            throw std::runtime_error("Cannot write file " + path.toStdString());
        }
        ++saves_[path];
        files_[path].assign(bytes.begin(), bytes.end());
    }
    void WriteTo(int, const QString& path, std::span<const unsigned char> bytes) override {
        SaveFile(path, bytes);
    }
    std::FILE* OpenBatch(const QString&) override { return nullptr; }

    struct Staged final : bio::PendingSave {
        QString path;
        std::vector<unsigned char> bytes;
    };
    std::unique_ptr<bio::PendingSave> BeginSave(const QString& path,
                                                std::span<const unsigned char> bytes) override {
        if (!commitGroups_) {
            return ToolIo::BeginSave(path, bytes);
        }
        if (path.startsWith(QLatin1String("fail/"))) {
            throw std::runtime_error("Cannot write file " + path.toStdString());
        }
        auto staged = std::make_unique<Staged>();
        staged->path = path;
        staged->bytes.assign(bytes.begin(), bytes.end());
        return staged;
    }
    std::vector<std::optional<bio::Failure>> CommitSaves(
        std::span<const std::unique_ptr<bio::PendingSave>> saves) override {
        std::vector<std::optional<bio::Failure>> failures(saves.size());
        const std::lock_guard lock(mutex_);
        groups_.push_back(saves.size());
        for (std::size_t i = 0; i < saves.size(); ++i) {
            const auto& staged = static_cast<const Staged&>(*saves[i]);
            if (staged.path.startsWith(QLatin1String("late/"))) {
                failures[i] = bio::Failure{QStringLiteral("Cannot create file ") + staged.path};
                continue;
            }
            ++saves_[staged.path];
            files_[staged.path] = staged.bytes;
        }
        return failures;
    }
    std::vector<std::size_t> Groups() const {
        const std::lock_guard lock(mutex_);
        return groups_;
    }

    std::map<QString, std::vector<unsigned char>> Files() const {
        const std::lock_guard lock(mutex_);
        return files_;
    }
    std::map<QString, int> Saves() const {
        const std::lock_guard lock(mutex_);
        return saves_;
    }

  private:
    const bool commitGroups_;
    mutable std::mutex mutex_;
    std::vector<std::size_t> groups_;
    QByteArray out_;
    QByteArray err_;
    std::map<QString, std::vector<unsigned char>> files_;
    std::map<QString, int> saves_;
};

// One chart to `path` whose bytes are the row's number.
RenderedRow OneChart(int row, const QString& path) {
    RowChart chart;
    chart.path = path;
    chart.bytes = {static_cast<unsigned char>(row)};
    chart.json = QByteArray::number(row) + '\n';
    RenderedRow drawn;
    drawn.charts.push_back(std::move(chart));
    return drawn;
}

QStringList Texts(const RowResult& result) {
    QStringList texts;
    for (const bio::Failure& failure : result.failures) {
        texts << failure.text;
    }
    return texts;
}

QString FileOf(int row) {
    return QStringLiteral("out/%1.png").arg(row);
}

struct Delivered {
    std::vector<int> order;
    std::map<int, RowResult> results;
    BatchPipeline::OnResult Recorder() {
        return [this](int row, const RowResult& result) {
            order.push_back(row);
            results[row] = result;
        };
    }
};

// The plan for `drawers` drawers on a system of four cores that leaves room for `openFiles` more
// files and any number of threads.
bio::BatchPlan PlanOf(int drawers, bio::BatchFiles files,
                      bio::BatchCaller caller = bio::BatchCaller::OnlyReads,
                      std::size_t openFiles = 1024) {
    return bio::PlanForDrawers(drawers, caller, files, true, {4, openFiles, INT_MAX});
}

std::vector<int> OneTo(int last) {
    std::vector<int> rows;
    for (int row = 1; row <= last; ++row) {
        rows.push_back(row);
    }
    return rows;
}

// Every row is handed over once, in order, its file written once, whatever order the rows are
// drawn in; and never more rows are in flight than the window holds. Few files left to open
// make the window on a disk smaller than the batch.
TEST(BatchPipelineTest, RowsComeBackInOrderWhateverOrderTheyFinishIn) {
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "files committed as groups" : "files written whole");
        RecordingIo io(onDisk);
        Delivered delivered;
        constexpr int kRows = 60;
        std::atomic<int> handedOver{0};
        std::atomic<int> mostInFlight{0};
        std::size_t window = 0;
        std::size_t group = 0;
        {
            BatchPipeline pipeline(
                PlanOf(4, onDisk ? bio::BatchFiles::OnDisk : bio::BatchFiles::InMemory,
                       bio::BatchCaller::OnlyReads, 40),
                io, [&](int row, const RowResult& result) {
                    delivered.Recorder()(row, result);
                    ++handedOver;
                });
            ASSERT_EQ(pipeline.Drawers(), 4);
            window = pipeline.Plan().window;
            group = pipeline.Plan().group;
            ASSERT_EQ(group > 0, onDisk);
            ASSERT_LT(window, static_cast<std::size_t>(kRows));
            for (int row = 1; row <= kRows; ++row) {
                pipeline.Add(row, [row, &handedOver, &mostInFlight](RenderContext&) {
                    // Rows 1 to `row` have been added, and are in flight but those handed over.
                    const int inFlight = row - handedOver;
                    for (int most = mostInFlight; inFlight > most;) {
                        mostInFlight.compare_exchange_weak(most, inFlight);
                    }
                    // Later rows finish first within each group of drawers.
                    std::this_thread::sleep_for(std::chrono::microseconds(200 * (7 - row % 7)));
                    return OneChart(row, FileOf(row));
                });
            }
            pipeline.Finish();
        }
        EXPECT_EQ(delivered.order, OneTo(kRows));
        EXPECT_LE(mostInFlight, static_cast<int>(window));
        const auto files = io.Files();
        ASSERT_EQ(files.size(), static_cast<std::size_t>(kRows));
        for (int row = 1; row <= kRows; ++row) {
            const RowResult& result = delivered.results[row];
            EXPECT_TRUE(result.failures.empty()) << row;
            EXPECT_EQ(result.charts, 1);
            EXPECT_EQ(result.json, QByteArray::number(row) + '\n');
            EXPECT_EQ(files.at(FileOf(row)),
                      std::vector<unsigned char>{static_cast<unsigned char>(row)});
        }
        for (const auto& [path, count] : io.Saves()) {
            EXPECT_EQ(count, 1) << path.toStdString();
        }
        for (const std::size_t size : io.Groups()) {
            EXPECT_LE(size, group);
        }
    }
}

TEST(BatchPipelineTest, AddWaitsOnceTheWindowIsFull) {
    RecordingIo io;
    Delivered delivered;
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    std::atomic<int> added{0};
    BatchPipeline pipeline(PlanOf(2, bio::BatchFiles::InMemory), io, delivered.Recorder());
    const std::size_t window = pipeline.Plan().window;
    std::thread producer([&] {
        for (int row = 1; row <= static_cast<int>(window) + 5; ++row) {
            pipeline.Add(row, [row, &mutex, &changed, &release](RenderContext&) {
                if (row == 1) {
                    // The oldest row holds everything after it back.
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return release; });
                }
                return OneChart(row, FileOf(row));
            });
            ++added;
        }
        pipeline.Finish();
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (added < static_cast<int>(window) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(added, static_cast<int>(window));
    // Given time, nothing more gets in while the first row is unfinished.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(added, static_cast<int>(window));
    EXPECT_TRUE(delivered.order.empty());
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    producer.join();
    EXPECT_EQ(delivered.order, OneTo(static_cast<int>(window) + 5));
}

// A row's failure of each kind stays that row's; the rows around it are written.
TEST(BatchPipelineTest, AFailingRowOrWriteStaysThatRows) {
    struct Case {
        const char* what;
        std::function<RenderedRow(int)> draw;
        QStringList failures;
        int charts;
    };
    const Case cases[] = {
        {"a throwing drawer",
         [](int) -> RenderedRow { throw std::runtime_error("no ink"); },
         {QStringLiteral("no ink")},
         0},
        {"memory running out",
         [](int) -> RenderedRow { throw std::bad_alloc(); },
         {QStringLiteral("out of memory")},
         0},
        {"a failed write",
         [](int row) { return OneChart(row, QStringLiteral("fail/%1.png").arg(row)); },
         {QStringLiteral("Cannot write file fail/3.png")},
         0},
        {"a row that fails after its first month",
         [](int row) {
             RenderedRow drawn = OneChart(row, FileOf(row));
             drawn.failure = bio::Failure{QStringLiteral("out/3-02.png: JPEG error #1")};
             return drawn;
         },
         {QStringLiteral("out/3-02.png: JPEG error #1")},
         1},
    };
    for (const bool onDisk : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (onDisk ? ", on disk" : ", in memory"));
            RecordingIo io(onDisk);
            Delivered delivered;
            {
                BatchPipeline pipeline(
                    PlanOf(2, onDisk ? bio::BatchFiles::OnDisk : bio::BatchFiles::InMemory), io,
                    delivered.Recorder());
                for (int row = 1; row <= 5; ++row) {
                    pipeline.Add(row, [row, &c](RenderContext&) {
                        return row == 3 ? c.draw(row) : OneChart(row, FileOf(row));
                    });
                }
                pipeline.Finish();
            }
            EXPECT_EQ(delivered.order, OneTo(5));
            EXPECT_EQ(Texts(delivered.results[3]), c.failures);
            EXPECT_EQ(delivered.results[3].charts, c.charts);
            for (const int row : {1, 2, 4, 5}) {
                EXPECT_TRUE(delivered.results[row].failures.empty()) << row;
                EXPECT_EQ(io.Files().count(FileOf(row)), 1U) << row;
            }
        }
    }
}

// Where files are written whole, the calling thread draws rows while the window is full, and
// never more rows are drawn at once than the drawers and it; where it only reads, it draws none.
TEST(BatchPipelineTest, TheCallingThreadDrawsWhileTheWindowIsFullWhereItMay) {
    for (const auto caller : {bio::BatchCaller::DrawsWhileWaiting, bio::BatchCaller::OnlyReads}) {
        const bool draws = caller == bio::BatchCaller::DrawsWhileWaiting;
        SCOPED_TRACE(draws ? "draws while waiting" : "only reads");
        RecordingIo io;
        Delivered delivered;
        const std::thread::id calling = std::this_thread::get_id();
        std::atomic<int> byCaller{0};
        std::atomic<int> atOnce{0};
        std::atomic<int> mostAtOnce{0};
        int rows = 0;
        {
            BatchPipeline pipeline(PlanOf(2, bio::BatchFiles::InMemory, caller), io,
                                   delivered.Recorder());
            rows = 3 * static_cast<int>(pipeline.Plan().window);
            for (int row = 1; row <= rows; ++row) {
                pipeline.Add(row, [&, row](RenderContext&) {
                    const int now = ++atOnce;
                    for (int most = mostAtOnce; now > most;) {
                        mostAtOnce.compare_exchange_weak(most, now);
                    }
                    byCaller += std::this_thread::get_id() == calling ? 1 : 0;
                    std::this_thread::sleep_for(300us);
                    --atOnce;
                    return OneChart(row, FileOf(row));
                });
            }
            pipeline.Finish();
        }
        EXPECT_EQ(delivered.order, OneTo(rows));
        EXPECT_EQ(io.Files().size(), static_cast<std::size_t>(rows));
        EXPECT_EQ(byCaller > 0, draws) << byCaller;
        EXPECT_LE(mostAtOnce, draws ? 3 : 2);
    }
}

// --jobs counts the rows drawn at once: the calling thread is one of them where files are
// written whole, and a single job has a drawer of its own.
TEST(BatchPlanTest, JobsAreDrawersAndTheCallingThreadWhereFilesAreWrittenWhole) {
    using Files = bio::BatchFiles;
    using Caller = bio::BatchCaller;
    struct Case {
        int jobs;
        int rows;
        Files files;
        int drawers;
        Caller caller;
    };
    const Case cases[] = {
        {4, 100, Files::InMemory, 3, Caller::DrawsWhileWaiting},
        {4, 100, Files::None, 3, Caller::DrawsWhileWaiting},
        {4, 100, Files::OnDisk, 4, Caller::OnlyReads},
        {1, 100, Files::InMemory, 1, Caller::OnlyReads},
        {1, 100, Files::OnDisk, 1, Caller::OnlyReads},
        {4, 2, Files::InMemory, 1, Caller::DrawsWhileWaiting},  // no more jobs than rows
        {4, 1, Files::InMemory, 1, Caller::OnlyReads},
        {4, 0, Files::OnDisk, 1, Caller::OnlyReads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << c.rows << " rows, files "
                                        << static_cast<int>(c.files));
        const bio::BatchPlan plan = bio::PlanBatch(c.jobs, c.rows, c.files, {8, 1024, INT_MAX});
        EXPECT_EQ(plan.drawers, c.drawers);
        EXPECT_EQ(plan.caller, c.caller);
    }
}

// Whatever the system leaves, the plan keeps its promises: no more threads drawing than the jobs,
// the rows or the cores; no more threads than the address space has room for; a window that
// lets a row in; groups only on a disk, and then the window within the files left to open; a
// delivering thread only beside groups and drawers.
TEST(BatchPlanTest, ThePlanStaysWithinWhatTheSystemLeaves) {
    using Files = bio::BatchFiles;
    for (const int cores : {1, 2, 8, 64}) {
        for (const std::size_t open :
             {std::size_t{0}, std::size_t{12}, std::size_t{40}, std::size_t{1024}, SIZE_MAX}) {
            for (const int threads : {0, 2, 5, 40, INT_MAX}) {
                for (const int jobs : {0, 1, 2, 16, 64}) {
                    for (const int rows : {0, 1, 3, 10000}) {
                        for (const Files files : {Files::None, Files::InMemory, Files::OnDisk}) {
                            const bio::BatchPlan plan =
                                bio::PlanBatch(jobs, rows, files, {cores, open, threads});
                            SCOPED_TRACE(testing::Message()
                                         << cores << " cores, " << open << " files, " << threads
                                         << " threads, " << jobs << " jobs, " << rows
                                         << " rows, files " << static_cast<int>(files));
                            const bool draws = plan.caller == bio::BatchCaller::DrawsWhileWaiting;
                            // With no drawer, the calling thread draws each row.
                            const int drawing =
                                plan.drawers > 0 ? plan.drawers + (draws ? 1 : 0) : 1;
                            EXPECT_GE(plan.drawers, 0);
                            EXPECT_LE(drawing, std::max({jobs > 0 ? jobs : cores, 1}));
                            EXPECT_LE(drawing, std::max(rows, 1));
                            if (plan.drawers > 0) {
                                EXPECT_LE(plan.drawers + 1 + plan.deliverers, threads);
                            }
                            EXPECT_GE(plan.window, 1U);
                            EXPECT_EQ(plan.group > 0, files == Files::OnDisk);
                            if (files == Files::OnDisk) {
                                EXPECT_LE(plan.window, std::max<std::size_t>(open, 1));
                                EXPECT_LE(plan.stageRoom, open);
                            }
                            EXPECT_TRUE(plan.deliverers == 0 ||
                                        (plan.group > 0 && plan.drawers > 0));
                            if (HasFailure()) {
                                return;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(BatchPipelineTest, ThreadsThatCannotStartAreDoneWithout) {
    for (const bool groups : {false, true}) {
        // Four: every drawer starts and, on a disk, the delivering thread does not.
        for (const int startable : {0, 1, 2, 3, 4}) {
            if (startable == 4 && !groups) {
                continue;  // files written whole: the drawers deliver, no other thread starts
            }
            SCOPED_TRACE(testing::Message()
                         << startable << " threads start, group commits " << groups);
            int started = 0;
            const BatchPipeline::ThreadStarter start = [&](std::function<void()> body) {
                if (started == startable) {
                    throw std::system_error(
                        std::make_error_code(std::errc::resource_unavailable_try_again));
                }
                ++started;
                return std::thread(std::move(body));
            };
            RecordingIo io(groups);
            Delivered delivered;
            {
                BatchPipeline pipeline(
                    PlanOf(4, groups ? bio::BatchFiles::OnDisk : bio::BatchFiles::InMemory), io,
                    delivered.Recorder(), start);
                EXPECT_FALSE(pipeline.StartProblem().isEmpty());
                EXPECT_EQ(pipeline.Drawers(), startable);
                for (int row = 1; row <= 10; ++row) {
                    pipeline.Add(row, [row](RenderContext&) { return OneChart(row, FileOf(row)); });
                }
                pipeline.Finish();
            }
            EXPECT_EQ(delivered.order, OneTo(10));
            EXPECT_EQ(io.Files().size(), 10U);
        }
    }
}

TEST(BatchPipelineTest, FinishedRowsKeepTheirTurn) {
    RecordingIo io;
    Delivered delivered;
    {
        BatchPipeline pipeline(PlanOf(2, bio::BatchFiles::InMemory), io, delivered.Recorder());
        for (int row = 1; row <= 6; ++row) {
            if (row % 2 == 0) {
                RowResult refused;
                refused.failures.push_back({QStringLiteral("refused")});
                pipeline.AddFinished(row, refused);
            } else {
                pipeline.Add(row, [row](RenderContext&) {
                    std::this_thread::sleep_for(2ms);
                    return OneChart(row, FileOf(row));
                });
            }
        }
        pipeline.Finish();
    }
    EXPECT_EQ(delivered.order, OneTo(6));
    EXPECT_EQ(Texts(delivered.results[4]), QStringList{QStringLiteral("refused")});
    EXPECT_EQ(io.Files().size(), 3U);
}

// With group commits a row is handed over only once its files have their names; the files take
// them a group at a time, not one by one, and a file that fails when written or when committed
// is that row's error alone.
TEST(BatchPipelineTest, GroupCommitsHandRowsOverOnlyOnceTheirFilesAreInPlace) {
    RecordingIo io(true);
    int rows = 0;
    const auto pathOf = [](int row) {
        return row == 3   ? QStringLiteral("fail/3.png")
               : row == 5 ? QStringLiteral("late/5.png")
                          : FileOf(row);
    };
    std::vector<int> order;
    std::map<int, RowResult> results;
    std::vector<int> handedOverBeforeTheirFile;
    std::size_t group = 0;
    {
        BatchPipeline pipeline(
            PlanOf(2, bio::BatchFiles::OnDisk), io, [&](int row, const RowResult& result) {
                order.push_back(row);
                results[row] = result;
                if (result.failures.empty() && io.Files().count(FileOf(row)) == 0) {
                    handedOverBeforeTheirFile.push_back(row);
                }
            });
        group = pipeline.Plan().group;
        ASSERT_GT(group, 1U);
        rows = static_cast<int>(2 * group) + 50;  // more than two groups
        for (int row = 1; row <= rows; ++row) {
            pipeline.Add(row, [row, &pathOf](RenderContext&) {
                std::this_thread::sleep_for(100us);
                return OneChart(row, pathOf(row));
            });
        }
        pipeline.Finish();
    }
    EXPECT_EQ(order, OneTo(rows));
    EXPECT_EQ(handedOverBeforeTheirFile, std::vector<int>{});
    EXPECT_EQ(Texts(results[3]), QStringList{QStringLiteral("Cannot write file fail/3.png")});
    EXPECT_EQ(Texts(results[5]), QStringList{QStringLiteral("Cannot create file late/5.png")});
    EXPECT_EQ(results[5].json, QByteArray());
    const auto files = io.Files();
    EXPECT_EQ(files.size(), static_cast<std::size_t>(rows - 2));
    for (const auto& [path, count] : io.Saves()) {
        EXPECT_EQ(count, 1) << path.toStdString();
    }
    const std::vector<std::size_t> groups = io.Groups();
    std::size_t committed = 0;
    for (const std::size_t size : groups) {
        EXPECT_LE(size, group);
        committed += size;
    }
    EXPECT_EQ(committed, static_cast<std::size_t>(rows - 1));  // all but the one that failed
    EXPECT_LE(groups.size(), static_cast<std::size_t>(rows / 20)) << "commits of a few files";
}

// Commits groups as RecordingIo does, but holds the first one until released.
class HeldCommitIo final : public RecordingIo {
  public:
    HeldCommitIo() : RecordingIo(true) {}
    std::vector<std::optional<bio::Failure>> CommitSaves(
        std::span<const std::unique_ptr<bio::PendingSave>> saves) override {
        {
            std::unique_lock lock(mutex_);
            if (!heldOnce_) {
                heldOnce_ = true;
                holding_ = true;
                changed_.wait(lock, [&] { return released_; });
                holding_ = false;
            }
        }
        return RecordingIo::CommitSaves(saves);
    }
    bool Holding() {
        const std::lock_guard lock(mutex_);
        return holding_;
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool heldOnce_ = false;
    bool holding_ = false;
    bool released_ = false;
};

// No drawer waits for a flush: while a group's commit waits for the disk, every drawer goes on
// drawing the rows after it.
TEST(BatchPipelineTest, EveryDrawerGoesOnWhileAGroupIsCommitted) {
    HeldCommitIo io;
    constexpr int kDrawers = 3;
    int rows = 0;
    Delivered delivered;
    std::mutex mutex;
    std::set<std::thread::id> drewWhileHeld;
    {
        BatchPipeline pipeline(PlanOf(kDrawers, bio::BatchFiles::OnDisk), io, delivered.Recorder());
        ASSERT_EQ(pipeline.Drawers(), kDrawers);
        ASSERT_GT(pipeline.Plan().window, pipeline.Plan().group + 2 * kDrawers);
        // Enough that the first group fills and more rows come while it is committed.
        rows = static_cast<int>(2 * pipeline.Plan().group) + 100;
        std::thread reader([&] {
            for (int row = 1; row <= rows; ++row) {
                pipeline.Add(row, [row, &io, &mutex, &drewWhileHeld](RenderContext&) {
                    std::this_thread::sleep_for(200us);
                    if (io.Holding()) {
                        const std::lock_guard lock(mutex);
                        drewWhileHeld.insert(std::this_thread::get_id());
                    }
                    return OneChart(row, FileOf(row));
                });
            }
            pipeline.Finish();
        });
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        const auto drawers = [&] {
            const std::lock_guard lock(mutex);
            return drewWhileHeld.size();
        };
        while (drawers() < kDrawers && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(drawers(), static_cast<std::size_t>(kDrawers));
        io.Release();
        reader.join();
    }
    EXPECT_EQ(delivered.order, OneTo(rows));
    EXPECT_EQ(io.Files().size(), static_cast<std::size_t>(rows));
}

// While a group's commit waits for the disk, the rows after it are drawn, yet none is handed over
// before the rows of that group: results go out in row order, each once its files are in place.
TEST(BatchPipelineTest, RowsAfterAGroupWaitForItsCommit) {
    HeldCommitIo io;
    Delivered delivered;
    int rows = 0;
    std::atomic<int> drawn{0};
    std::atomic<int> handedOverWhileHeld{0};
    {
        BatchPipeline pipeline(PlanOf(3, bio::BatchFiles::OnDisk), io,
                               [&](int row, const RowResult& result) {
                                   handedOverWhileHeld += io.Holding() ? 1 : 0;
                                   delivered.Recorder()(row, result);
                               });
        const std::size_t group = pipeline.Plan().group;
        // Two groups, which the window holds while the first one is committed.
        rows = static_cast<int>(2 * group);
        ASSERT_GE(pipeline.Plan().window, 2 * group);
        std::thread reader([&] {
            for (int row = 1; row <= rows; ++row) {
                pipeline.Add(row, [row, &drawn](RenderContext&) {
                    ++drawn;
                    return OneChart(row, FileOf(row));
                });
            }
            pipeline.Finish();
        });
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!(io.Holding() && drawn == rows) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(io.Holding());
        EXPECT_EQ(drawn, rows);
        EXPECT_EQ(handedOverWhileHeld, 0);
        io.Release();
        reader.join();
    }
    EXPECT_EQ(handedOverWhileHeld, 0);
    EXPECT_EQ(delivered.order, OneTo(rows));
    EXPECT_EQ(io.Files().size(), static_cast<std::size_t>(rows));
}

// A row that adds nothing to draw for a while (a slow pipe) still gets its files in place and
// its result handed over: a group does not wait to be full when no more charts can come, nor
// the result for the next row to be read.
TEST(BatchPipelineTest, AGroupIsCommittedWhenNoMoreChartsCanCome) {
    RecordingIo io(true);
    std::atomic<int> delivered{0};
    BatchPipeline pipeline(PlanOf(2, bio::BatchFiles::OnDisk), io,
                           [&](int, const RowResult&) { ++delivered; });
    pipeline.Add(1, [](RenderContext&) { return OneChart(1, FileOf(1)); });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while ((io.Files().empty() || delivered == 0) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(io.Files().count(FileOf(1)), 1U);
    EXPECT_EQ(delivered, 1);
    pipeline.Add(2, [](RenderContext&) { return OneChart(2, FileOf(2)); });
    EXPECT_GE(delivered, 1);
    pipeline.Finish();
    EXPECT_EQ(delivered, 2);
}

// A row of more charts than the window holds (period month 99 with one drawer on a disk with
// few files to spare) is let in alone rather than never, and the rows around it keep their order.
TEST(BatchPipelineTest, ARowLargerThanTheWindowGoesAlone) {
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "on disk" : "in memory");
        RecordingIo io(onDisk);
        Delivered delivered;
        int large = 0;
        {
            BatchPipeline pipeline(
                PlanOf(1, onDisk ? bio::BatchFiles::OnDisk : bio::BatchFiles::InMemory), io,
                delivered.Recorder());
            large = static_cast<int>(pipeline.Plan().window) + 1;
            for (int row = 1; row <= 9; ++row) {
                const int charts = row == 5 ? large : 1;
                pipeline.Add(
                    row,
                    [row, charts](RenderContext&) {
                        RenderedRow drawn;
                        for (int month = 1; month <= charts; ++month) {
                            RenderedRow one = OneChart(row, FileOf(10000 * row + month));
                            drawn.charts.push_back(std::move(one.charts[0]));
                        }
                        return drawn;
                    },
                    charts);
            }
            pipeline.Finish();
        }
        EXPECT_EQ(delivered.order, OneTo(9));
        EXPECT_EQ(delivered.results[5].charts, large);
        EXPECT_EQ(io.Files().size(), 8U + static_cast<std::size_t>(large));
    }
}

// A failure's text is made where it is caught, whatever was thrown.
TEST(FailureTest, CaughtFailureSaysWhatWentWrong) {
    struct Case {
        std::function<void()> thrower;
        const char* text;
    };
    const Case cases[] = {
        {[] { throw std::bad_alloc(); }, "out of memory"},
        {[] { throw std::runtime_error("no ink"); }, "no ink"},
        {[] {
             throw bio::FileWriteError(QStringLiteral("Cannot create file a.png"),
                                       QStringLiteral("Permission denied"));
         },
         "Cannot create file a.png: Permission denied"},
        {[] { throw bio::FileWriteError(QStringLiteral("Cannot write file a.png"), {}); },
         "Cannot write file a.png"},
        {[] { throw 7; }, "unexpected failure"},
    };
    for (const Case& c : cases) {
        try {
            c.thrower();
            ADD_FAILURE() << "nothing thrown";
        } catch (...) {
            EXPECT_EQ(bio::CaughtFailure().text, QString::fromUtf8(c.text));
        }
    }
}

// RenderRow, with no pipeline around it.
class RenderRowTest : public testing::Test {
  protected:
    static bio::RowRequest Request(int periodMonth, const QString& path) {
        bio::RowRequest request;
        request.state.BirthDay = 15;
        request.state.BirthMonth = 6;
        request.state.BirthYear = 1980;
        request.state.PeriodMonth = periodMonth;
        request.state.PeriodYear = 2000;
        request.state.InputValid = true;
        request.name = QStringLiteral("Ab Cd");
        request.maiden = QStringLiteral("Ef");
        request.path = path;
        request.row = 7;
        return request;
    }
    bio::RowSettings settings_ = [] {
        bio::RowSettings settings;
        settings.format = bio::ChartFileFormat::Png;
        settings.json = true;
        settings.today = QDate(2024, 6, 1);
        settings.locale = QLocale::c();
        return settings;
    }();
    RenderContext context_;
};

TEST_F(RenderRowTest, AMonthIsTheChartTheRendererDraws) {
    const RenderedRow drawn = RenderRow(Request(3, QStringLiteral("c.png")), settings_, context_);
    ASSERT_FALSE(drawn.failure) << drawn.failure->text.toStdString();
    ASSERT_EQ(drawn.charts.size(), 1U);
    QImage expected = bio::FreshChartImage();
    bio::CalcState state = Request(3, {}).state;
    bio::RenderChart(
        state, expected,
        {QStringLiteral("Ab Cd"), QStringLiteral("Ef"), settings_.today, settings_.locale});
    EXPECT_EQ(drawn.charts[0].bytes, bio::EncodeChart(expected, bio::ChartFileFormat::Png));
    EXPECT_EQ(drawn.charts[0].path, QStringLiteral("c.png"));
    EXPECT_TRUE(drawn.charts[0].json.contains("\"row\":7")) << drawn.charts[0].json.constData();
}

// Without a file a request's JSON needs no chart: nothing is drawn on the context's raster, and
// each line is the one a drawn chart of the same month gets.
TEST_F(RenderRowTest, JsonWithoutAFileDrawsNothing) {
    const RenderedRow alone = RenderRow(Request(99, {}), settings_, context_);
    ASSERT_FALSE(alone.failure) << alone.failure->text.toStdString();
    EXPECT_TRUE(context_.raster.isNull()) << "no chart drawn";
    RenderContext drawing;
    const RenderedRow drawn = RenderRow(Request(99, QStringLiteral("c.png")), settings_, drawing);
    ASSERT_FALSE(drawn.failure);
    ASSERT_EQ(alone.charts.size(), 12U);
    ASSERT_EQ(drawn.charts.size(), 12U);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_TRUE(alone.charts[i].bytes.empty());
        EXPECT_FALSE(drawn.charts[i].bytes.empty());
        EXPECT_EQ(alone.charts[i].json, drawn.charts[i].json) << i;
    }
}

TEST_F(RenderRowTest, PeriodNinetyNineGivesTwelveNamedMonths) {
    const RenderedRow drawn =
        RenderRow(Request(99, QStringLiteral("d/c.png")), settings_, context_);
    ASSERT_FALSE(drawn.failure);
    ASSERT_EQ(drawn.charts.size(), 12U);
    for (int month = 1; month <= 12; ++month) {
        const RowChart& chart = drawn.charts[static_cast<std::size_t>(month - 1)];
        EXPECT_EQ(chart.path, QStringLiteral("d/c-%1.png").arg(month, 2, 10, QLatin1Char('0')));
        EXPECT_TRUE(chart.json.contains(QStringLiteral("\"period_month\":%1,").arg(month).toUtf8()))
            << chart.json.constData();
    }
    // The same context draws the same chart again: nothing of one month stays on the next.
    const RenderedRow again =
        RenderRow(Request(99, QStringLiteral("d/c.png")), settings_, context_);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(again.charts[i].bytes, drawn.charts[i].bytes) << i;
    }
}

// A drawing thread puts back only what the last chart painted on its raster: whatever came
// before, each chart is the one a fresh raster gives, byte for byte (PNG keeps every pixel).
TEST_F(RenderRowTest, AReusedRasterGivesTheChartsOfAFreshOne) {
    struct Row {
        int day, month, year, periodMonth, periodYear;
        const char* name;
        const char* maiden;
    };
    const Row rows[] = {
        {15, 6, 1980, 3, 2000, "Ab Cd", "Ef"},
        // A name running past the right edge, then a short one: the long one's ink must go.
        {1, 1, 1900, 2, 2001,
         "Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"
         "wwwwwwww",
         ""},
        {29, 2, 1996, 2, 2000, "Q", ""},
        // Fallback faces reach beyond their cells, the first and the last beyond the text's box.
        {7, 7, 2007, 12, 2008, "\xcc\x8a\xc3\x85 \xce\xa9 \xe6\xbc\xa2 \xd8\xb4\xf0\x9f\x98\x80",
         ""},
        {31, 12, 1999, 4, 2000, "Zz", "Yy"},
        // Born after the month drawn: a negative count.
        {1, 1, 2100, 2, 2100, "Qq", ""},
        {15, 6, 1980, 3, 2000, "Ab Cd", "Ef"},
    };
    const auto request = [](const Row& row) {
        bio::RowRequest r = Request(row.periodMonth, QStringLiteral("c.png"));
        r.state.BirthDay = row.day;
        r.state.BirthMonth = row.month;
        r.state.BirthYear = row.year;
        r.state.PeriodYear = row.periodYear;
        r.name = QString::fromUtf8(row.name);
        r.maiden = QString::fromUtf8(row.maiden);
        return r;
    };
    for (const bool shared : {false, true}) {
        RenderContext reused;
        bio::SharedGlyphs glyphs(settings_.locale.toString(settings_.today, QLocale::ShortFormat));
        for (const Row& row : rows) {
            bio::RowRequest r = request(row);
            if (shared) {
                r.glyphs = glyphs.For({r.name, r.maiden});
            }
            RenderContext fresh;
            const RenderedRow got = RenderRow(r, settings_, reused);
            const RenderedRow expected = RenderRow(request(row), settings_, fresh);
            ASSERT_EQ(got.charts.size(), 1U);
            ASSERT_EQ(expected.charts.size(), 1U);
            EXPECT_EQ(got.charts[0].bytes, expected.charts[0].bytes) << row.name;
        }
    }
}

TEST_F(RenderRowTest, NoTargetDrawsJsonAloneAndANamelessStemFails) {
    const RenderedRow jsonOnly = RenderRow(Request(99, QString()), settings_, context_);
    ASSERT_EQ(jsonOnly.charts.size(), 12U);
    for (const RowChart& chart : jsonOnly.charts) {
        EXPECT_TRUE(chart.path.isEmpty());
        EXPECT_TRUE(chart.bytes.empty());
        EXPECT_FALSE(chart.json.isEmpty());
    }
    const RenderedRow nameless =
        RenderRow(Request(99, QStringLiteral("d/.png")), settings_, context_);
    ASSERT_TRUE(nameless.failure);
    EXPECT_TRUE(nameless.charts.empty());
    EXPECT_TRUE(nameless.failure->text.startsWith(QLatin1String("d/.png: period month 99 writes")))
        << nameless.failure->text.toStdString();
}

}  // namespace
