#pragma once

#include <QImage>
#include <QStringList>
#include <optional>

#include "tools/tool_io.h"
#include "tools/tool_messages.h"

namespace bio {

// The arguments as text. An argument whose bytes the locale's encoding cannot carry would come
// back as other characters, and a file would get another name than the one given: then the usage
// error is written and nothing is returned.
std::optional<QStringList> DecodeArguments(int argc, const char* const* argv, ToolIo& io);

// The whole command-line renderer after the GUI side has started: parses the arguments (program
// name first), runs them and returns the exit status. Never throws. `raster`, when not null,
// is the memory a single request's charts are drawn on (BlankChartRaster); a batch's drawers
// make their own, and it is freed.
int RunRenderTool(const QStringList& arguments, ToolIo& io, QImage raster = {});

// The usage check alone, for the time before the GUI side starts: writes the message and returns
// kExitUsage for a wrong command line, or writes help or version and returns kExitOk; returns
// -1 when the command line is to be run.
int AnswerWithoutRunning(const QStringList& arguments, ToolIo& io);

}  // namespace bio
