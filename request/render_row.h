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
#include "request/failure.h"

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
// the context's raster reset to the template, and encodes them; each JSON line comes from the
// month's values, so a request with no target draws nothing. No file is touched and nothing
// is thrown: a failure (an encoder's, running out of memory) ends the row's charts there.
RenderedRow RenderRow(const RowRequest& request, const RowSettings& settings,
                      RenderContext& context);

}  // namespace bio
