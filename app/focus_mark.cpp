#include "app/focus_mark.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

namespace bio {

namespace {

constexpr double kEnough = 3.0;
constexpr int kWidth = 2;

double Luminance(QRgb rgb) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

// The contrast ratio of two colours by WCAG 2.2's relative luminance, from 1 to 21.
double ContrastRatio(QRgb a, QRgb b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage Drawn(const QWidget& control, QStyle::State state, const FocusMark::StyleDrawing& draw) {
    QImage image(control.size(), QImage::Format_RGB32);
    image.fill(control.palette().color(QPalette::Window));
    QPainter painter(&image);
    draw(painter, state);
    return image;
}

// Whether the pixel lies within `width` pixels of the control's edge.
bool OnOutline(QSize size, int x, int y, int width) {
    return x < width || y < width || x >= size.width() - width || y >= size.height() - width;
}

// The contrast of the style's mark: the changed pixels against the same pixels unfocused, the
// best line of them as long as half the control's perimeter, so that stray pixels are no mark.
double StyleMarkContrast(const QImage& focused, const QImage& unfocused) {
    std::vector<double> ratios;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            const QRgb a = focused.pixel(x, y);
            const QRgb b = unfocused.pixel(x, y);
            if (a != b) {
                ratios.push_back(ContrastRatio(a, b));
            }
        }
    }
    const auto needed = static_cast<std::size_t>(focused.width() + focused.height());
    if (ratios.empty()) {
        return 0.0;  // the style shows no focus now
    }
    if (ratios.size() < needed) {
        return 1.0;
    }
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(needed - 1),
                     ratios.end(), std::greater<>());
    return ratios[needed - 1];
}

// The lowest contrast of `colour` against what the outline covers (unfocused) and borders (the
// focused pixels just inside it, and the window around the control).
double WorstContrast(QRgb colour, const QImage& focused, const QImage& unfocused, QRgb around) {
    double worst = ContrastRatio(colour, around);
    const QSize size = focused.size();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (OnOutline(size, x, y, kWidth)) {
                worst = std::min(worst, ContrastRatio(colour, unfocused.pixel(x, y)));
            } else if (OnOutline(size, x, y, kWidth + 1)) {
                worst = std::min(worst, ContrastRatio(colour, focused.pixel(x, y)));
            }
        }
    }
    return worst;
}

}  // namespace

std::optional<QColor> FocusMark::Measure(const QWidget& control, QStyle::State state,
                                         const StyleDrawing& draw) const {
    if (!(state & QStyle::State_HasFocus) || control.width() <= 2 * (kWidth + 1) ||
        control.height() <= 2 * (kWidth + 1)) {
        return std::nullopt;
    }
    const QImage focused = Drawn(control, state, draw);
    const QImage unfocused = Drawn(control, state & ~QStyle::State_HasFocus, draw);
    const double own = StyleMarkContrast(focused, unfocused);
    if (own == 0.0 || own >= kEnough) {
        return std::nullopt;
    }
    // The style's accent first, as its own mark would be; the text colours otherwise.
    const QPalette& palette = control.palette();
    const QRgb around = palette.color(QPalette::Window).rgb();
    QColor best;
    double bestContrast = 0.0;
    for (const QColor candidate :
         {palette.color(QPalette::Highlight), palette.color(QPalette::WindowText),
          QColor(Qt::black), QColor(Qt::white)}) {
        const double contrast = WorstContrast(candidate.rgb(), focused, unfocused, around);
        if (contrast >= kEnough) {
            return candidate;
        }
        if (contrast > bestContrast) {
            best = candidate;
            bestContrast = contrast;
        }
    }
    return best;
}

void FocusMark::Paint(QWidget& control, QStyle::State state, const StyleDrawing& draw) {
    const Look look{control.style(), control.palette().cacheKey(), control.size(), state};
    if (measured_ != look) {
        colour_ = Measure(control, state, draw);
        measured_ = look;
    }
    if (!colour_) {
        return;
    }
    QPainter painter(&control);
    const int w = control.width();
    const int h = control.height();
    painter.fillRect(0, 0, w, kWidth, *colour_);
    painter.fillRect(0, h - kWidth, w, kWidth, *colour_);
    painter.fillRect(0, kWidth, kWidth, h - 2 * kWidth, *colour_);
    painter.fillRect(w - kWidth, kWidth, kWidth, h - 2 * kWidth, *colour_);
}

}  // namespace bio
