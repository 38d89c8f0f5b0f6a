#pragma once

#include "tools/render_options.h"
#include "tools/tool_io.h"

namespace bio {

// Draws a chart for every row of the batch file, several rows at once, and returns the exit
// status: 1 when any row was refused or failed (each named on standard error, the others go on),
// else 0. Throws UsageError for a batch file that cannot be opened or read as CSV.
int RunBatch(const BatchRun& batch, ToolIo& io);

}  // namespace bio
