#pragma once

#include <QStringList>
#include <exception>

#include "tools/tool_io.h"

namespace bio {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a refused request, or a chart that was not written
inline constexpr int kExitUsage = 2;

// Writes "biorhythm-render: " and each line to standard error, its control characters escaped.
void ReportError(ToolIo& io, const QStringList& lines);

// The message of a failure; for a failed write with the system's reason added
// ("Cannot create file X: Permission denied").
QString MessageOf(const std::exception& error);

}  // namespace bio
