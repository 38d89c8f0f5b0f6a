#include "keyboard_focus.h"

#include <QAccessible>
#include <QWidget>

namespace bio {

void GiveKeyboardFocus(QWidget& target) {
    // Tab sets this on the window itself, but only while its own key event is being handled.
    target.window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target.setFocus(Qt::TabFocusReason);
    // A control that had the focus already gets no focus event to repaint it with the frame.
    target.update();
}

void AnnounceFocusAgain(QWidget& focused) {
    if (!focused.hasFocus()) {
        return;
    }
    // Qt 6.4 passes a new name or description to AT-SPI without its text, which Orca cannot
    // speak, and Orca says nothing about a focus event for the object it already follows. A
    // fresh accessible object for the same control is news to it: it speaks the control whole,
    // while the keyboard focus stays where it is.
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(&focused)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
    QAccessibleEvent event(&focused, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

}  // namespace bio
