#pragma once

#include <memory>

#include "request/render_row.h"
#include "tools/tool_io.h"

namespace bio {

// Writes a drawn chart to its file, its descriptor or standard output; for no target, nothing.
// Throws std::runtime_error.
void WriteChart(const RowChart& chart, ToolIo& io);

// WriteChart for a batch that commits files as groups: a chart for a file is begun
// (ToolIo::BeginSave) and its save returned for the group's commit; anything else is written at
// once and gives null.
std::unique_ptr<PendingSave> BeginChart(const RowChart& chart, ToolIo& io);

}  // namespace bio
