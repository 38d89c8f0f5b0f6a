#include "app/chart_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

#include "app/chart_view.h"

namespace bio {

namespace {

// The height of one line's strip: the longest chart, a header of five sentences and 31 days,
// fits the chart's 480 pixels, and the middles of two strips lie further apart than the
// 5 pixels within which Orca puts two objects on one line.
constexpr int kLineHeight = 13;

// One sentence of the chart: read from the view each time, so that it never speaks a chart
// that is gone; it is invalid once the view has fewer lines.
class ChartLineAccessible final : public QAccessibleInterface {
  public:
    ChartLineAccessible(ChartView* view, int index) : view_(view), index_(index) {}

    bool isValid() const override { return view_ != nullptr && index_ < LineCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return view_ != nullptr ? view_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) {
            return {};
        }
        return view_->TextLines().at(index_);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QPoint topLeft = view_->mapToGlobal(QPoint(0, index_ * kLineHeight));
        return {topLeft, QSize(view_->width(), kLineHeight)};
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        if (!isValid() || !view_->isVisible()) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

  private:
    int LineCount() const { return static_cast<int>(view_->TextLines().size()); }

    QPointer<ChartView> view_;
    int index_;
};

class ChartViewAccessible final : public QAccessibleWidget {
  public:
    explicit ChartViewAccessible(ChartView* view) : QAccessibleWidget(view, QAccessible::Graphic) {}

    ~ChartViewAccessible() override {
        for (const QAccessible::Id id : lines_) {
            if (id != 0 && QAccessible::accessibleInterface(id) != nullptr) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return View()->TextName();
            case QAccessible::Description:
                return View()->TextDescription();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return static_cast<int>(View()->TextLines().size()); }

    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        if (lines_.size() <= static_cast<std::size_t>(index)) {
            lines_.resize(static_cast<std::size_t>(index) + 1, 0);
        }
        QAccessible::Id& id = lines_[static_cast<std::size_t>(index)];
        // A line a shorter chart dropped is gone from Qt's registry: made anew.
        if (id == 0 || QAccessible::accessibleInterface(id) == nullptr) {
            id = QAccessible::registerAccessibleInterface(new ChartLineAccessible(View(), index));
        }
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i] != 0 && QAccessible::accessibleInterface(lines_[i]) == child) {
                return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
            }
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (QAccessibleInterface* line = child(i); line->rect().contains(x, y)) {
                return line;
            }
        }
        return nullptr;
    }

  private:
    ChartView* View() const { return static_cast<ChartView*>(widget()); }

    // The lines made so far, by index (0 for none yet); the view drops those a shorter chart
    // no longer has.
    mutable std::vector<QAccessible::Id> lines_;
};

}  // namespace

QAccessibleInterface* ChartViewInterface(const QString&, QObject* object) {
    auto* view = dynamic_cast<ChartView*>(object);
    return view != nullptr ? new ChartViewAccessible(view) : nullptr;
}

}  // namespace bio
