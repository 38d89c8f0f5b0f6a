#pragma once

#include <QCache>
#include <QFont>
#include <QString>
#include <QStringView>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace bio {

// The ink of one character of a font as pixel offsets from the top-left corner of its cell.
struct GlyphMask {
    struct Offset {
        int dx;
        int dy;
    };
    std::vector<Offset> pixels;
    // The box around the pixels: dx in [left, right), dy in [top, bottom); empty without ink.
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Where a canvas takes the shapes of the window font's characters from.
class GlyphSource {
  public:
    // The mask of one character (one QChar or a surrogate pair); valid until the next call.
    virtual const GlyphMask& Of(QStringView character) = 0;

  protected:
    ~GlyphSource() = default;
};

// The code point of one character as Of takes it; 0 for an empty text.
char32_t GlyphCode(QStringView character);

// Glyph shapes rasterised once per character and font, so that drawing a chart's hundred short
// texts costs a few thousand pixel writes instead of as many text layouts. Unsmoothed glyphs at
// whole-pixel positions are the same bitmap wherever they are drawn, so the result is the one
// QPainter gives.
//
// The set keeps the characters used most recently, up to a fixed number: the common ones stay
// ready, and names full of rare characters cannot make it grow without end.
class GlyphMasks final : public GlyphSource {
  public:
    // `baseline` is the row of the QPainter baseline below the cell top.
    GlyphMasks(const QFont& font, int baseline);
    GlyphMasks(const GlyphMasks&) = delete;
    GlyphMasks& operator=(const GlyphMasks&) = delete;

    const GlyphMask& Of(QStringView character) override { return *Shared(character); }
    // The same mask, kept alive for as long as the caller holds it, even once the set drops it.
    const std::shared_ptr<const GlyphMask>& Shared(QStringView character);

    std::size_t Size() const { return static_cast<std::size_t>(masks_.size()); }

    // How many masks a set keeps at most.
    static constexpr std::size_t kCapacity = 512;

  private:
    friend class GlyphCache;
    GlyphMasks(const QFont& font, int baseline, std::size_t& drawnSinceCleanup);

    std::size_t* drawnSinceCleanup_;
    QFont font_;
    int baseline_;
    // Each mask costs 1, so the cache keeps the kCapacity used most recently.
    QCache<char32_t, std::shared_ptr<const GlyphMask>> masks_;
};

// The glyph masks of every font one drawing thread uses. Each thread that draws charts has its
// own, filled without locking: the window uses its thread's, a batch's reading thread fills one
// for all its drawers (shared_glyphs.h).
class GlyphCache {
  public:
    GlyphCache() = default;
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    GlyphMasks& For(const QFont& font, int baseline);

    // The cache of the calling thread, for code that does not bring one.
    static GlyphCache& OfThisThread();

  private:
    std::map<std::pair<QString, int>, std::unique_ptr<GlyphMasks>> sets_;
    // Shared by the sets: Qt's font cache that it bounds is the thread's, not a font's.
    std::size_t drawnSinceCleanup_ = 0;
};

}  // namespace bio
