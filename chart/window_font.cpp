#include "window_font.h"

namespace bio {

QFont WindowFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setBold(true);
    font.setPixelSize(12);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace, QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    // Kerning could move a glyph off its 7-pixel cell.
    font.setKerning(false);
    return font;
}

}  // namespace bio
