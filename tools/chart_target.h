#pragma once

#include "render_row.h"
#include "tool_io.h"

namespace bio {

// Writes a drawn chart to its file, its descriptor or standard output; for no target, nothing.
// Throws std::runtime_error.
void WriteChart(const RowChart& chart, ToolIo& io);

}  // namespace bio
