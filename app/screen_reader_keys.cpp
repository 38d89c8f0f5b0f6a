#include "app/screen_reader_keys.h"

#include <QAccessible>
#include <QKeyEvent>

namespace bio {

namespace {

// The keys the bridge may still hand on, at most; a screen reader that keeps every key (as
// Orca keeps its own commands) leaves them behind, and older ones are long answered.
constexpr std::size_t kMostPending = 256;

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

bool ScreenReaderKeys::IsModifier(const KeySeen& key) {
    return key.key == Qt::Key_Insert || key.key == Qt::Key_CapsLock;
}

bool ScreenReaderKeys::Matches(const KeySeen& original, const KeySeen& copy) {
    return original.press == copy.press && original.key == copy.key &&
           original.keypad == copy.keypad && original.scanCode == copy.scanCode &&
           original.autoRepeat == copy.autoRepeat;
}

bool ScreenReaderKeys::Takes(const KeySeen& key, bool readerActive) {
    if (!readerActive) {
        modifierHeld_ = false;
        pending_.clear();
        return false;
    }
    if (key.spontaneous) {
        // As it first comes: note whether it is the screen reader's and let the bridge have it.
        bool readers = modifierHeld_ || IsModifier(key);
        if (IsModifier(key) && !key.autoRepeat) {
            modifierHeld_ = key.press;
            readers = true;
        }
        if (pending_.size() == kMostPending) {
            pending_.pop_front();
        }
        pending_.push_back({key, readers});
        return false;
    }
    if (key.keypad && IsKeypadCommand(key.key)) {
        return true;
    }
    // A copy: the first key still pending that it matches is the one it stands for.
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (Matches(it->key, key)) {
            const bool readers = it->readers;
            pending_.erase(pending_.begin(), it + 1);
            return readers;
        }
    }
    return false;
}

bool ScreenReaderKeys::Takes(const QEvent& event) {
    const QEvent::Type type = event.type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    const bool keypad = key.modifiers() & Qt::KeypadModifier;
    if (type == QEvent::ShortcutOverride) {
        // Sent by Qt itself ahead of a key press; only a keypad command is known from it alone.
        return !event.spontaneous() && keypad && IsKeypadCommand(key.key()) &&
               QAccessible::isActive();
    }
    const KeySeen seen{type == QEvent::KeyPress, key.key(),          keypad,
                       key.nativeScanCode(),     key.isAutoRepeat(), event.spontaneous()};
    return Takes(seen, QAccessible::isActive());
}

}  // namespace bio
