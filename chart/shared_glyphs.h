#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "chart/glyph_masks.h"

namespace bio {

// The masks of the characters some rows draw, read by any thread. A table never changes once
// made, and it keeps its masks alive for as long as it lives, whatever the set it came from
// drops meanwhile.
class GlyphTable {
  public:
    // The mask of `code`, from this table or the one it extends; null when neither has it.
    const GlyphMask* Find(char32_t code) const;

  private:
    friend class SharedGlyphs;
    std::shared_ptr<const GlyphTable> base_;
    std::vector<std::pair<char32_t, std::shared_ptr<const GlyphMask>>> masks_;  // by code
};

// The glyphs of a batch, drawn on the one thread that reads its rows and handed to the drawing
// threads in tables. Qt keeps a font's faces, and the fallback faces of every rare character,
// per thread: drawers that never touch a font keep none of them, so a batch's memory does not
// grow with its threads times the scripts of its names.
class SharedGlyphs {
  public:
    // `common` holds the characters that every row may draw besides its own texts.
    explicit SharedGlyphs(const QString& common);
    SharedGlyphs(const SharedGlyphs&) = delete;
    SharedGlyphs& operator=(const SharedGlyphs&) = delete;

    // A table of every character of `texts` and of the common ones. Only the thread that made
    // this object may call it.
    std::shared_ptr<const GlyphTable> For(const QStringList& texts);

    // Every character of the chart's own texts: digits, signs, the month names.
    static QString ChartCharacters();

  private:
    GlyphCache cache_;
    GlyphMasks& masks_;
    std::shared_ptr<const GlyphTable> common_;
};

// A drawing thread's glyphs for one row: the table's, and for a character it lacks (which no
// row should draw) the thread's own set, drawn there.
class TableGlyphs final : public GlyphSource {
  public:
    TableGlyphs(const GlyphTable& table, GlyphSource& own) : table_(table), own_(own) {}
    const GlyphMask& Of(QStringView character) override;

  private:
    const GlyphTable& table_;
    GlyphSource& own_;
};

}  // namespace bio
