#pragma once

#include <cstddef>

#include "tools/batch/batch_plan.h"

namespace bio {

// What the system lets a batch have, asked once before it starts. Each answer is the largest
// value of its type where the system sets no limit.

// Processor cores (at least one).
int Cores();

// The files this process may still open: its limit of open files (ulimit -n) less those open now.
std::size_t OpenFilesLeft();

// The threads whose stacks and shares of memory (a raster, an encoder, the headroom and the
// arena malloc may reserve for a thread) fit in what a limit of address space (ulimit -v) leaves
// the process now.
int ThreadsTheAddressSpaceAllows();

// All of the above.
SystemFacts ProbeSystem();

}  // namespace bio
