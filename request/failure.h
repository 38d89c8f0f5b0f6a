#pragma once

// The failure value every program reports, made where a failure is caught; the writer below the
// programs makes it too, which is why it lives with the writer. The programs format it (the
// renderer in tools/tool_messages).
#include "output/files/failure.h"
