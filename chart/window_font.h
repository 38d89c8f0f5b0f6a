#pragma once

#include <QFont>
#include <QString>

namespace bio {

// The one font of the program: every control of the window and every text the renderer writes.
// "Courier New" bold at a 12-pixel em, unsmoothed and fully hinted so that each character
// advances exactly 7 pixels (on Debian it resolves to Liberation Mono Bold).
QFont WindowFont();

// Empty when the window font resolves to the face the chart is drawn for (Liberation Mono Bold,
// 7 pixels a character); otherwise a one-line warning naming the face it became, the one
// expected, and either the package that provides it or, when it is installed, the Qt platform
// that does not offer it.
QString WindowFontProblem();

// Pixels each character of the window font advances, and the height of its text cell.
inline constexpr int kWindowFontAdvance = 7;
inline constexpr int kWindowFontCellHeight = 16;

}  // namespace bio
