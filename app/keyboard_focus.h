#pragma once

class QWidget;

namespace bio {

// Moves the focus to `target` the way Tab moves it. Qt's styles draw the focus frame only in a
// window that has seen a keyboard focus change, so an Enter step or a handler's focus move would
// otherwise leave the control looking unfocused.
void GiveKeyboardFocus(QWidget& target);

}  // namespace bio
