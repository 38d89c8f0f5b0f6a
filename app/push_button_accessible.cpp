#include "app/push_button_accessible.h"

#include <QAccessibleWidget>
#include <QRegularExpression>

#include "app/push_button.h"

namespace bio {

namespace {

class PushButtonAccessible final : public QAccessibleWidget {
  public:
    explicit PushButtonAccessible(PushButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            // The caption without its mnemonic marks, as Qt's own buttons say it.
            text = Button()->text();
            text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        }
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = Button()->isDown();
        if (Button()->ReportsUnavailable()) {
            state.disabled = true;
        }
        return state;
    }

    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            Button()->animateClick();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

  private:
    PushButton* Button() const { return static_cast<PushButton*>(widget()); }
};

}  // namespace

QAccessibleInterface* PushButtonInterface(const QString&, QObject* object) {
    auto* button = dynamic_cast<PushButton*>(object);
    return button != nullptr ? new PushButtonAccessible(button) : nullptr;
}

}  // namespace bio
