#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace bio {

// Where a window of outer size `size` opens: at `usual` if it lies inside `available` there,
// otherwise moved just enough to lie inside it. A window larger than `available` keeps its
// top-left corner, and so its title bar, inside.
QPoint FittedWindowPosition(QPoint usual, QSize size, const QRect& available);

// The outer size a window of outer size `usual` opens at: `usual`, cut down to `available`
// where that is smaller (its controls then scroll).
QSize FittedWindowSize(QSize usual, const QRect& available);

}  // namespace bio
