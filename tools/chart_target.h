#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "tools/render_row.h"
#include "tools/tool_io.h"

namespace bio {

// Writes a drawn chart to its file, its descriptor or standard output; for no target, nothing.
// Throws std::runtime_error.
void WriteChart(const RowChart& chart, ToolIo& io);

// WriteChart for a writer that commits files as groups: a chart for a file is begun
// (ToolIo::BeginSave) and its save returned for the group's commit; anything else is written at
// once and gives null.
std::unique_ptr<PendingSave> BeginChart(const RowChart& chart, ToolIo& io);

// Where two of `paths` (the months of period 99) are one file, by a link or otherwise, the
// refusal that says which; else empty. Writing both would leave one month where two were asked
// for.
QString MonthsSharingAFile(const QStringList& paths);

// Whether `path` names the file open at `fd` (the batch being read), by any name or link.
bool IsTheOpenFile(const QString& path, int fd);

}  // namespace bio
