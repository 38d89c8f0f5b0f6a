#pragma once

#include <QElapsedTimer>

#include "tools/tool_io.h"

namespace bio {

// A progress line on a terminal, at most ten times a second; nothing when standard error is not
// a terminal.
class BatchProgress {
  public:
    BatchProgress(ToolIo& io, int total);

    // `last` ends the line.
    void Update(int rows, int charts, bool last);

    // Clears the line so that a message stands on its own.
    void Clear();

    // Clears a line shown when standard output is the same terminal, so that what is printed
    // there (JSON lines) starts a line of its own.
    void ClearBeforeOutput();

  private:
    ToolIo& io_;
    int total_;
    bool shown_;
    QElapsedTimer clock_;
    qint64 lastShown_ = -1000;
};

}  // namespace bio
