#pragma once

#include <QPoint>
#include <QSize>
#include <utility>
#include <vector>

class QScrollBar;
class QWidget;

namespace bio {

// Scrolls the controls of a window made smaller than their area (a screen at 200 %, a small
// laptop): scroll bars come at the right and bottom edges, and the focused control is scrolled
// into view, so that every control can be reached and seen. At the usual size nothing moves.
class OverflowScroll {
  public:
    // `window`'s direct children as they are now, their places at no scroll, filling `content`.
    OverflowScroll(QWidget& window, QSize content);

    // After the window's size changed.
    void Fit();
    // Scrolls just enough for `control`, a control of the window, to lie in view.
    void ShowControl(const QWidget& control);

    QPoint Offset() const { return offset_; }

  private:
    void MakeBars();
    void ScrollTo(QPoint offset);
    QSize View() const;

    QWidget& window_;
    QSize content_;
    std::vector<std::pair<QWidget*, QPoint>> controls_;
    QScrollBar* across_ = nullptr;
    QScrollBar* down_ = nullptr;
    QPoint offset_;
};

}  // namespace bio
