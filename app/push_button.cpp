#include "app/push_button.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <utility>

namespace bio {

PushButton::PushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setAutoDefault(false);
    setDefault(false);
    // The caption set while QPushButton was being made had Qt make its own accessible button
    // for it, before this class existed; the next one asked for is the window's.
    if (QAccessibleInterface* early = QAccessible::queryAccessibleInterface(this)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
    }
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

void PushButton::ReportUnavailable(bool unavailable) {
    if (unavailable == unavailable_) {
        return;
    }
    unavailable_ = unavailable;
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void PushButton::mousePressEvent(QMouseEvent* event) {
    if (refuseNextPress_) {
        refuseNextPress_ = false;
        event->ignore();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void PushButton::NoteUntilFocusLeaves(const QString& note) {
    if (!describedBeforeNote_) {
        describedBeforeNote_ = accessibleDescription();
    }
    setAccessibleDescription(note + QLatin1Char(' ') + *describedBeforeNote_);
}

void PushButton::focusOutEvent(QFocusEvent* event) {
    refuseNextPress_ = false;
    if (describedBeforeNote_) {
        setAccessibleDescription(*std::exchange(describedBeforeNote_, std::nullopt));
    }
    QPushButton::focusOutEvent(event);
}

void PushButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QStyleOptionButton option;
    initStyleOption(&option);
    focusMark_.Paint(*this, option.state, [&](QPainter& painter, QStyle::State state) {
        option.state = state;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, nullptr);
    });
}

}  // namespace bio
