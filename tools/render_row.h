#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "chart/glyph_masks.h"
#include "chart/shared_glyphs.h"
#include "core/calc_state.h"
#include "core/day_counting.h"
#include "output/chart_file_format.h"
#include "tools/failure.h"
#include "tools/tool_io.h"

namespace bio {

// What a drawing thread keeps from one request to the next: the raster the charts are drawn on
// and the glyphs of its fonts, for requests that bring none. Each thread has its own, so nothing
// here is locked.
struct RenderContext {
    QImage raster;
    std::vector<QRect> drawn;  // what the last chart painted on the raster
    GlyphCache glyphs;
};

// What the charts of every request of a run share.
struct RowSettings {
    ChartFileFormat format = ChartFileFormat::Png;
    bool json = false;
    QDate today;  // read once for the whole run, so that all its charts agree
    QLocale locale;
    std::optional<QDateTime> pdfCreated;  // none: the clock's
};

// One accepted request and where its charts go.
struct RowRequest {
    CalcState state;
    QString name;
    QString maiden;
    QString path;            // a file; "-" for standard output; empty for none
    int descriptor = -1;     // the open descriptor `path` names, else -1
    std::optional<int> row;  // a batch row's number, which its JSON lines carry
    // The shapes of every character the request draws, made on another thread; none: the
    // context's own.
    std::shared_ptr<const GlyphTable> glyphs;
    std::optional<BirthDate> partner;  // a second person, whose compatibility the JSON adds
};

// One chart of a request, drawn and encoded.
struct RowChart {
    QString path;  // as RowRequest::path, with the month for period 99
    int descriptor = -1;
    std::vector<unsigned char> bytes;  // empty when there is no file
    QByteArray json;                   // its line, when asked for
};

// A request's charts, in month order, up to the one that failed.
struct RenderedRow {
    std::vector<RowChart> charts;
    std::optional<Failure> failure;  // why the rest of its charts were not drawn
};

// Draws the charts of a request: one month or, for period month 99, all twelve in order, each on
// the context's raster reset to the template, and encodes them. No file is touched and nothing
// is thrown: a failure (an encoder's, running out of memory) ends the row's charts there.
RenderedRow RenderRow(const RowRequest& request, const RowSettings& settings,
                      RenderContext& context);

// Writes a drawn chart to its file, its descriptor or standard output; for no target, nothing.
// Throws std::runtime_error.
void WriteChart(const RowChart& chart, ToolIo& io);

// WriteChart for a batch that commits files as groups: a chart for a file is begun
// (ToolIo::BeginSave) and its save returned for the group's commit; anything else is written at
// once and gives null.
std::unique_ptr<PendingSave> BeginChart(const RowChart& chart, ToolIo& io);

}  // namespace bio
