#pragma once

class QEvent;

namespace bio {

// Whether `event` is a key that belongs to the screen reader and must not reach the window: a
// keypad key other than a digit or an operator (with NumLock off Orca reviews the screen with
// them, and keypad Enter is its "where am I") while an assistive technology is active, as Qt's
// AT-SPI bridge hands it back. The bridge takes every key from the window system, asks the
// screen reader and posts the key anew when the reader lets it go or answers late (after
// 100 ms); the key as it first comes must pass on to the bridge. Return, the space bar and the
// keypad's digits still work as ever, and without a screen reader keypad Enter presses a button
// as Enter does.
bool IsScreenReaderKey(const QEvent& event);

}  // namespace bio
