#pragma once

#include <QFont>
#include <QString>
#include <list>
#include <unordered_map>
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
};

// Glyph shapes rasterised once per character and font, so that drawing a chart's hundred short
// texts costs a few thousand pixel writes instead of as many text layouts. Unsmoothed glyphs at
// whole-pixel positions are the same bitmap wherever they are drawn, so the result is the one
// QPainter gives.
//
// The set keeps the characters used most recently, up to a fixed number: the common ones stay
// ready, and names full of rare characters cannot make it grow without end.
class GlyphMasks {
  public:
    // `baseline` is the row of the QPainter baseline below the cell top.
    GlyphMasks(const QFont& font, int baseline);

    // The mask of one character (one QChar or a surrogate pair); valid until the next call.
    const GlyphMask& Of(const QString& character);

    std::size_t Size() const { return recent_.size(); }

    // How many masks a set keeps at most.
    static constexpr std::size_t kCapacity = 512;

    // The masks of a font for the calling thread.
    static GlyphMasks& For(const QFont& font, int baseline);

  private:
    QFont font_;
    int baseline_;
    // Most recently used first.
    std::list<std::pair<char32_t, GlyphMask>> recent_;
    std::unordered_map<char32_t, decltype(recent_)::iterator> masks_;
};

}  // namespace bio
