#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace bio {

// Where a window of outer size `size` opens: at `usual` if it lies inside `available` there,
// otherwise moved just enough to lie inside it. A window larger than `available` keeps its
// top-left corner, and so its title bar, inside.
QPoint FittedWindowPosition(QPoint usual, QSize size, const QRect& available);

}  // namespace bio
