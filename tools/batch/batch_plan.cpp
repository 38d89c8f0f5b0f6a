#include "tools/batch/batch_plan.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace bio {

namespace {

// Files a group commit puts in place at most. A commit costs two journal commits (the flush and
// the folder's sync) whatever its size, so the more files share them the better, as long as a
// row's result is not held back long; beyond this size groups gained nothing more.
constexpr std::size_t kGroupFiles = 512;
// Groups a window on a disk holds room for: the drawers fill the next ones while the delivering
// thread commits. The commits are what a batch on a disk waits for, so the room evens out their
// uneven lengths.
constexpr std::size_t kGroupsInFlight = 8;
// Where the open-file limit leaves room for fewer, groups are made smaller so that this many
// fit: more, smaller groups kept the drawers busier than fewer large ones.
constexpr std::size_t kFewestGroupsInFlight = 4;
// Threads beside the drawers that keep a share of the address space: the calling thread and the
// delivering thread.
constexpr int kOtherThreads = 2;
// Descriptors kept for what the program opens meanwhile: a font while drawing, a folder to sync.
constexpr std::size_t kSpareForDrawing = 4;
constexpr std::size_t kSpareForCommits = 16;

std::size_t Less(std::size_t left, std::size_t spare) {
    if (left == SIZE_MAX) {
        return SIZE_MAX;
    }
    return left > spare ? left - spare : 0;
}

// The plan for `drawers` drawers, where `open` files may be held staged (on a disk).
BatchPlan Sized(int drawers, BatchCaller caller, bool onDisk, std::size_t open, bool deliverers) {
    BatchPlan plan;
    plan.drawers = std::max(drawers, 0);
    plan.caller = caller;
    // The one bound on the rows in flight, counted in charts, since each holds a chart's lines
    // and, staged, an open file: two for each drawer (one in hand and one waiting, so that no
    // drawer waits for the calling thread to read the next row) and two for the thread that
    // delivers.
    const std::size_t drawing = 2 * static_cast<std::size_t>(plan.drawers) + 2;
    if (onDisk) {
        // On a disk also room for several groups, so that the drawers go on filling groups while
        // the delivering thread waits for flushes; as staged files stay open until their commit,
        // the window also keeps within the limit of open files.
        plan.stageRoom = open;
        plan.group = std::clamp<std::size_t>(
            open > drawing ? (open - drawing) / kFewestGroupsInFlight : 1, 1, kGroupFiles);
        plan.window =
            std::min(drawing + kGroupsInFlight * plan.group, std::max<std::size_t>(open, 1));
        // One thread of its own commits the groups, so that no drawer waits for a flush; only
        // where a delivery waits for flushes, and only beside drawers: without them the calling
        // thread draws and delivers each row. Where files are written whole, waking a thread for
        // each row cost more than the drawers delivering. A second thread committing the next
        // group while one waits for its flush gained nothing on a disk.
        plan.deliverers = deliverers && plan.drawers > 0 ? 1 : 0;
    } else {
        // Written whole, a drawn row holds only its JSON lines, so the window can be deeper: the
        // calling thread wakes at half a window, and with fewer rows a drawer the drawers ran dry
        // while it read them.
        plan.window = 4 * drawing;
    }
    return plan;
}

}  // namespace

BatchPlan PlanForDrawers(int drawers, BatchCaller caller, BatchFiles files, bool deliverers,
                         const SystemFacts& facts) {
    return Sized(drawers, caller, files == BatchFiles::OnDisk,
                 Less(facts.openFilesLeft, kSpareForCommits), deliverers);
}

BatchPlan PlanBatch(int jobs, int rows, BatchFiles files, const SystemFacts& facts) {
    // The calling thread reads and shapes the rows, a small part of a drawer's work each. Where
    // files are written whole it draws too while the window is full, as one of the jobs; on a
    // disk the delivering thread's commits need its core, and one drawer fewer for every eight
    // cores leaves them room. A single job keeps a drawer of its own, so that the reading goes
    // on beside it.
    const bool onDisk = files == BatchFiles::OnDisk;
    const int cores = std::max(facts.cores, 1);
    const int byDefault = onDisk ? cores - cores / 8 : cores;
    const int wanted = std::clamp(jobs > 0 ? jobs : byDefault, 1, std::max(rows, 1));
    const BatchCaller caller =
        !onDisk && wanted > 1 ? BatchCaller::DrawsWhileWaiting : BatchCaller::OnlyReads;
    const int drawers = caller == BatchCaller::DrawsWhileWaiting ? wanted - 1 : wanted;
    // Each drawer may hold a file open while it writes one whole; a few stay for the fonts the
    // drawing opens on its way. Under a limit of address space every thread's stack, raster and
    // encoding come out of what the process has left: no more threads than leave each its share,
    // so that memory runs out as a row's error and not inside a library that cannot take it.
    const int descriptors = static_cast<int>(
        std::clamp<std::size_t>(Less(facts.openFilesLeft, kSpareForDrawing), 1, INT_MAX));
    const int allowed =
        facts.threadsAllowed > kOtherThreads ? facts.threadsAllowed - kOtherThreads : 0;
    return PlanForDrawers(std::min({drawers, allowed, descriptors}), caller, files, true, facts);
}

BatchPlan WithDrawersStarted(const BatchPlan& plan, int started) {
    if (started >= plan.drawers) {
        return plan;
    }
    return Sized(started, plan.caller, plan.group > 0, plan.stageRoom, false);
}

}  // namespace bio
