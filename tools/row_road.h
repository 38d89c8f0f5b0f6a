#pragma once

#include <optional>

#include "request/render_row.h"
#include "tools/batch/batch_pipeline.h"
#include "tools/batch/batch_progress.h"
#include "tools/render_options.h"
#include "tools/tool_io.h"

namespace bio {

// The one road of a request, for a single run and for each row of a batch alike:
//
//   checked (CheckRow) -> drawn and encoded (RenderRow) -> written -> reported (RowReport)
//
// A single run takes it as a batch of one row with no row number; a batch takes it a row at a
// time through its pipeline, which writes a row's files as its disk wants them.

// What every chart of a run shares, from its options; today's date is read here, once a run.
RowSettings RowSettingsOf(const OutputSettings& output);

// Writes a drawn row's charts in month order (WriteChart), up to the first that cannot be
// written: after it neither its later charts nor why they were not drawn are news.
RowResult WriteRow(RenderedRow drawn, ToolIo& io);

// What the user hears of each row, in row order: first its failures on standard error, then the
// JSON lines of its written charts on standard output. Once standard output is lost, that is said
// once and no more lines are tried.
class RowReport {
  public:
    // `progress`, when given, is cleared around what is written, so that each stands alone.
    explicit RowReport(ToolIo& io, BatchProgress* progress = nullptr);

    // `row` names a batch's row in its messages; none for a single run.
    void Report(std::optional<int> row, const RowResult& result);

    bool AnyFailed() const { return anyFailed_; }
    bool OutputLost() const { return outputLost_; }

  private:
    ToolIo& io_;
    BatchProgress* progress_;
    bool anyFailed_ = false;
    bool outputLost_ = false;
};

}  // namespace bio
