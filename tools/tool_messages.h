#pragma once

#include <QStringList>
#include <vector>

#include "request/failure.h"
#include "tools/tool_io.h"

namespace bio {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a refused request, or a chart that was not written
inline constexpr int kExitUsage = 2;

// Writes "biorhythm-render: " and each line to standard error, its control characters escaped.
void ReportError(ToolIo& io, const QStringList& lines);
void ReportFailure(ToolIo& io, const Failure& failure);
// A batch row's failures, each line naming the row.
void ReportRowFailures(ToolIo& io, int row, const std::vector<Failure>& failures);

}  // namespace bio
