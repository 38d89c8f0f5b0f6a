#include "tools/batch/batch_progress.h"

#include <unistd.h>
#include <QString>
#include <algorithm>

#include "tools/signal_exit.h"
#include "tools/tool_messages.h"

namespace bio {

BatchProgress::BatchProgress(ToolIo& io, int total)
    : io_(io), total_(total), shown_(io.ErrIsTerminal()) {
    clock_.start();
}

void BatchProgress::Update(int rows, int charts, bool last) {
    if (!shown_ || (!last && clock_.elapsed() - lastShown_ < 100)) {
        return;
    }
    lastShown_ = clock_.elapsed();
    const double seconds = static_cast<double>(std::max<qint64>(clock_.elapsed(), 1)) / 1000.0;
    ShowProgressLine(io_,
                     QStringLiteral("%1/%2 rows, %3 charts/s")
                         .arg(rows)
                         .arg(total_)
                         .arg(charts / seconds, 0, 'f', 0),
                     last);
    SetErrorLineOpen(!last);
}

void BatchProgress::Clear() {
    if (shown_) {
        ClearProgressLine(io_);
        SetErrorLineOpen(false);
    }
}

void BatchProgress::ClearBeforeOutput() {
    // Only where standard output shares the terminal: a line going to a file or a pipe must
    // not take the progress line off the screen.
    if (shown_ && lastShown_ >= 0 && isatty(STDOUT_FILENO) == 1) {
        Clear();
        lastShown_ = -1000;  // shown again at the next update, below what was printed
    }
}

}  // namespace bio
