#include "app/window_placement.h"

#include <algorithm>

namespace bio {

namespace {

int FittedStart(int usual, int length, int availableStart, int availableLength) {
    const int lastFitting = availableStart + availableLength - length;
    return std::max(availableStart, std::min(usual, lastFitting));
}

}  // namespace

QPoint FittedWindowPosition(QPoint usual, QSize size, const QRect& available) {
    if (available.isEmpty()) {
        return usual;
    }
    return {FittedStart(usual.x(), size.width(), available.x(), available.width()),
            FittedStart(usual.y(), size.height(), available.y(), available.height())};
}

QSize FittedWindowSize(QSize usual, const QRect& available) {
    return available.isEmpty() ? usual : usual.boundedTo(available.size());
}

}  // namespace bio
