#pragma once

#include <cstddef>

namespace bio {

// Where the charts' files go, as far as their writing waits.
enum class BatchFiles {
    None,      // no file is written
    OnDisk,    // each file's flush waits for a device: files are committed as groups
    InMemory,  // tmpfs or ramfs: a flush returns at once, so each file is written whole
};

// What the calling thread does besides reading the rows.
enum class BatchCaller {
    OnlyReads,          // it waits while the window is full
    DrawsWhileWaiting,  // it draws rows while the window is full
};

// What the system lets a batch have (ProbeSystem in tools/batch/system_probes.h asks it).
struct SystemFacts {
    int cores = 1;
    std::size_t openFilesLeft = 0;  // files this process may still open
    int threadsAllowed = 0;         // threads the address space leaves room for
};

// How a batch runs: a plain record of numbers, worked out before it starts. It always holds:
// the window is at least 1; a group only for files on a disk, of 1 file at least, and the window
// then within the files left open (or 1); a delivering thread only beside groups and drawers.
// With no drawer, the calling thread draws each row as it is added.
struct BatchPlan {
    int drawers = 1;                              // threads of their own that draw
    BatchCaller caller = BatchCaller::OnlyReads;  // whether the calling thread draws as well
    std::size_t window = 1;     // charts between being added and being handed over, at most
    std::size_t group = 0;      // staged files one commit puts in place at most; 0: none staged
    std::size_t stageRoom = 0;  // files a row may hold staged at once (else it writes them whole)
    int deliverers = 0;         // a thread of its own that commits and hands over (0 or 1)
};

// The plan for `jobs` rows drawn at once (0: the default) over `rows` rows. --jobs counts the
// threads that draw: the drawers, and where files are not written to a disk and there are two
// jobs or more, the calling thread as one of them. No more of them than there are rows, than
// the address space leaves room for, or than files may be open.
BatchPlan PlanBatch(int jobs, int rows, BatchFiles files, const SystemFacts& facts);

// The plan for `drawers` drawers decided already: a test's, or the threads that started when
// the system refused some (then no delivering thread is asked for: a system that refused a
// drawer would refuse it too).
BatchPlan PlanForDrawers(int drawers, BatchCaller caller, BatchFiles files, bool deliverers,
                         const SystemFacts& facts);

// `plan` with only `started` of its drawers.
BatchPlan WithDrawersStarted(const BatchPlan& plan, int started);

}  // namespace bio
