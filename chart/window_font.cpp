#include "window_font.h"

#include <QFontInfo>
#include <QFontMetrics>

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

QString WindowFontProblem() {
    const QFont font = WindowFont();
    const QFontInfo info(font);
    const int advance = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    if (info.family() == QLatin1String("Liberation Mono") && info.bold() &&
        advance == kWindowFontAdvance) {
        return {};
    }
    const QString face =
        info.family().isEmpty()
            ? QStringLiteral("no font at all")
            : QStringLiteral("\"%1\"%2").arg(info.family(), info.bold() ? " bold" : "");
    return QStringLiteral(
               "the font \"Courier New\" resolves to %1 with %2-pixel characters, "
               "not to Liberation Mono Bold with 7: the chart's texts will not look "
               "right; install the package fonts-liberation2")
        .arg(face)
        .arg(advance);
}

}  // namespace bio
