#include "app/keyboard_focus.h"

#include <QWidget>

namespace bio {

void GiveKeyboardFocus(QWidget& target) {
    // Tab sets this on the window itself, but only while its own key event is being handled.
    target.window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target.setFocus(Qt::TabFocusReason);
    // A control that had the focus already gets no focus event to repaint it with the frame.
    target.update();
}

}  // namespace bio
