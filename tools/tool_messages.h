#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "request/failure.h"
#include "tools/tool_io.h"

namespace bio {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a refused request, or a chart that was not written
inline constexpr int kExitUsage = 2;

// Everything the renderer writes to standard error goes through here, so that each line carries
// the program's name once and its control characters are escaped.

// Writes "biorhythm-render: " and each line, its control characters escaped.
void ReportError(ToolIo& io, const QStringList& lines);
void ReportFailure(ToolIo& io, const Failure& failure);
// A batch row's failures, each line naming the row.
void ReportRowFailures(ToolIo& io, int row, const std::vector<Failure>& failures);
// A wrong command line: the problem, then where help is.
void ReportUsage(ToolIo& io, const QString& problem);
// Qt's own message, as Qt words it.
void ReportQtMessage(ToolIo& io, const QString& message);

// The progress line on a terminal: drawn anew over the last one, left open unless `last`.
void ShowProgressLine(ToolIo& io, const QString& text, bool last);
// Takes the progress line off the screen, so that what follows starts a line of its own.
void ClearProgressLine(ToolIo& io);

}  // namespace bio
