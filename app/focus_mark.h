#pragma once

#include <QColor>
#include <QPalette>
#include <QSize>
#include <QStyle>
#include <functional>
#include <optional>

class QPainter;
class QWidget;

namespace bio {

// The window's own keyboard focus mark, for a control whose style marks the focus too faintly
// to be seen: a 2-pixel outline at the control's edge in a colour that stands out at least 3:1
// (WCAG 2.2's ratio for a focus indicator) from what it covers and what it borders. Where the
// style's own mark reaches 3:1, or the style shows no focus right now (a button focused by a
// mouse click), nothing is added.
class FocusMark {
  public:
    // Draws the control as its style does, in the given state, onto the painter. It is to give
    // the style no widget: Adwaita fades the focus in and out per widget, and a measure taken
    // from the first frame of the fade would find no mark at all.
    using StyleDrawing = std::function<void(QPainter& painter, QStyle::State state)>;

    // Paints the mark over `control` after the style has drawn it in `state`, if it needs one.
    void Paint(QWidget& control, QStyle::State state, const StyleDrawing& draw);

  private:
    struct Look {
        const QStyle* style = nullptr;
        qint64 palette = 0;
        QSize size;
        QStyle::State state;
        bool operator==(const Look&) const = default;
    };

    std::optional<QColor> Measure(const QWidget& control, QStyle::State state,
                                  const StyleDrawing& draw) const;

    std::optional<Look> measured_;
    std::optional<QColor> colour_;
};

}  // namespace bio
