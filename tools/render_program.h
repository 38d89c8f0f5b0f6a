#pragma once

#include "tools/tool_io.h"

namespace bio {

// The whole of biorhythm-render, from its arguments to its exit status, with `io` as its
// streams and files.
int RenderProgram(int argc, char** argv, ToolIo& io);

}  // namespace bio
