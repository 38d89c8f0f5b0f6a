#include "app/screen_reader_keys.h"

#include <QAccessible>
#include <QKeyEvent>

namespace bio {

namespace {

bool IsKeyEvent(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
           type == QEvent::ShortcutOverride;
}

// The keypad's keys that do not type: Enter and, with NumLock off, the moves and edits.
bool IsKeypadCommand(int key) {
    switch (key) {
        case Qt::Key_Enter:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Clear:
        case Qt::Key_Insert:
        case Qt::Key_Delete:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool IsScreenReaderKey(const QEvent& event) {
    if (!IsKeyEvent(event.type()) || event.spontaneous()) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.modifiers() & Qt::KeypadModifier) && IsKeypadCommand(key.key()) &&
           QAccessible::isActive();
}

}  // namespace bio
