#pragma once

#include <QImage>
#include <QRgb>
#include <string_view>

namespace bio {

// The template's own bitmap face: 8-pixel cells, bold (2-pixel vertical strokes), capitals and
// digits 7 rows high. It holds only the characters the template's labels use; any other
// character leaves its cell empty.
inline constexpr int kLetteringCellWidth = 8;

// Writes `text` with the left edge of its first cell at `originX` and its baseline on row
// `baselineY`. Only glyph pixels are painted; the rest of each cell is left as it is.
void DrawLettering(QImage& image, int originX, int baselineY, std::string_view text, QRgb color);

}  // namespace bio
