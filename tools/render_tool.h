#pragma once

#include <QStringList>
#include <exception>
#include <optional>

#include "tool_io.h"

namespace bio {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a refused request, or a chart that was not written
inline constexpr int kExitUsage = 2;

// The arguments as text. An argument whose bytes the locale's encoding cannot carry would come
// back as other characters, and a file would get another name than the one given: then the usage
// error is written and nothing is returned.
std::optional<QStringList> DecodeArguments(int argc, const char* const* argv, ToolIo& io);

// The whole command-line renderer after the GUI side has started: parses the arguments (program
// name first), runs them and returns the exit status. Never throws.
int RunRenderTool(const QStringList& arguments, ToolIo& io);

// The usage check alone, for the time before the GUI side starts: writes the message and returns
// kExitUsage for a wrong command line, or writes help or version and returns kExitOk; returns
// -1 when the command line is to be run.
int AnswerWithoutRunning(const QStringList& arguments, ToolIo& io);

// Writes "biorhythm-render: " and each line to standard error, its control characters escaped.
void ReportError(ToolIo& io, const QStringList& lines);

// The message of a failure; for a failed write with the system's reason added
// ("Cannot create file X: Permission denied").
QString MessageOf(const std::exception& error);

}  // namespace bio
