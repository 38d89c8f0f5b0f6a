#include "chart_view_accessible.h"

#include <QAccessibleWidget>

#include "chart_view.h"

namespace bio {

namespace {

class ChartViewAccessible final : public QAccessibleWidget {
  public:
    explicit ChartViewAccessible(ChartView* view) : QAccessibleWidget(view, QAccessible::Graphic) {}

    QString text(QAccessible::Text t) const override {
        const auto* view = static_cast<const ChartView*>(widget());
        switch (t) {
            case QAccessible::Name:
                return view->TextName();
            case QAccessible::Description:
                return view->TextDescription();
            default:
                return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* ChartViewInterface(const QString&, QObject* object) {
    auto* view = dynamic_cast<ChartView*>(object);
    return view != nullptr ? new ChartViewAccessible(view) : nullptr;
}

}  // namespace

void InstallChartViewAccessibility() {
    // Qt keeps each factory once, and forgets them all when the application object goes.
    QAccessible::installFactory(ChartViewInterface);
}

}  // namespace bio
