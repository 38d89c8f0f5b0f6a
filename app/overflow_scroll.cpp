#include "app/overflow_scroll.h"

#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace bio {

namespace {

// How far a scroll bar moves the controls from one step.
constexpr int kStep = 16;

QScrollBar* MakeBar(QWidget& window, Qt::Orientation orientation) {
    auto* bar = new QScrollBar(orientation, &window);
    // The keyboard scrolls by moving the focus; the bar is for the mouse.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(kStep);
    bar->hide();
    return bar;
}

// The offset along one axis that brings [start, end) into a view of `view` scrolled by `offset`.
int Reveal(int offset, int start, int end, int view) {
    if (end - offset > view) {
        offset = end - view;
    }
    return std::min(offset, start);
}

}  // namespace

OverflowScroll::OverflowScroll(QWidget& window, QSize content)
    : window_(window), content_(content) {
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            controls_.emplace_back(child, child->pos());
        }
    }
}

void OverflowScroll::MakeBars() {
    // Made only for a window that is too small: the usual start needs no scroll bar.
    across_ = MakeBar(window_, Qt::Horizontal);
    down_ = MakeBar(window_, Qt::Vertical);
    QObject::connect(across_, &QScrollBar::valueChanged,
                     [this](int x) { ScrollTo(QPoint(x, offset_.y())); });
    QObject::connect(down_, &QScrollBar::valueChanged,
                     [this](int y) { ScrollTo(QPoint(offset_.x(), y)); });
}

QSize OverflowScroll::View() const {
    return {window_.width() - (down_->isVisible() ? down_->sizeHint().width() : 0),
            window_.height() - (across_->isVisible() ? across_->sizeHint().height() : 0)};
}

void OverflowScroll::Fit() {
    if (across_ == nullptr) {
        if (window_.width() >= content_.width() && window_.height() >= content_.height()) {
            return;
        }
        MakeBars();
    }
    // A bar takes room from the other direction; twice settles both.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize view = View();
        across_->setVisible(view.width() < content_.width());
        down_->setVisible(view.height() < content_.height());
    }
    const QSize view = View();
    const int barWidth = down_->sizeHint().width();
    const int barHeight = across_->sizeHint().height();
    across_->setGeometry(0, window_.height() - barHeight, view.width(), barHeight);
    down_->setGeometry(window_.width() - barWidth, 0, barWidth, view.height());
    across_->setRange(0, std::max(0, content_.width() - view.width()));
    down_->setRange(0, std::max(0, content_.height() - view.height()));
    across_->setPageStep(std::max(kStep, view.width()));
    down_->setPageStep(std::max(kStep, view.height()));
    across_->raise();
    down_->raise();
    ScrollTo(QPoint(across_->value(), down_->value()));
}

void OverflowScroll::ShowControl(const QWidget& control) {
    if (across_ == nullptr || (!across_->isVisible() && !down_->isVisible())) {
        return;
    }
    const QPoint at = control.mapTo(&window_, QPoint(0, 0)) + offset_;
    const QSize view = View();
    across_->setValue(Reveal(offset_.x(), at.x(), at.x() + control.width(), view.width()));
    down_->setValue(Reveal(offset_.y(), at.y(), at.y() + control.height(), view.height()));
}

void OverflowScroll::ScrollTo(QPoint offset) {
    offset = QPoint(std::clamp(offset.x(), 0, across_->maximum()),
                    std::clamp(offset.y(), 0, down_->maximum()));
    if (offset == offset_) {
        return;
    }
    offset_ = offset;
    for (const auto& [control, place] : controls_) {
        control->move(place - offset_);
    }
}

}  // namespace bio
