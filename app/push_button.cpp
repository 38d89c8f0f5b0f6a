#include "app/push_button.h"

#include <QKeyEvent>

namespace bio {

PushButton::PushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setAutoDefault(false);
    setDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const auto blocking = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (enter && !(event->modifiers() & blocking)) {
        // Not auto-default, so QPushButton itself would ignore Enter.
        click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PushButton::mousePressEvent(QMouseEvent* event) {
    if (refuseNextPress_) {
        refuseNextPress_ = false;
        event->ignore();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void PushButton::focusOutEvent(QFocusEvent* event) {
    refuseNextPress_ = false;
    QPushButton::focusOutEvent(event);
}

}  // namespace bio
