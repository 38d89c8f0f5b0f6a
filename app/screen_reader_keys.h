#pragma once

#include <cstdint>
#include <deque>

class QEvent;

namespace bio {

// One key event as the screen-reader rules look at it.
struct KeySeen {
    bool press = true;  // press or release
    int key = 0;        // Qt::Key
    bool keypad = false;
    std::uint32_t scanCode = 0;
    bool autoRepeat = false;
    // Straight from the window system, before the screen reader saw it; the screen reader's
    // bridge hands a key on as a copy that is not.
    bool spontaneous = true;
};

// Which keys belong to the screen reader and must not reach the window, while one is active.
//
// Qt's AT-SPI bridge takes every key from the window system, asks the screen reader and hands
// the key on again as a copy when the reader lets it go or answers late (after 100 ms), in the
// order the keys came. The key as it first comes must pass on to the bridge; its copy is what
// would reach the fields and buttons.
//
// Two kinds are the screen reader's: a keypad key other than a digit or an operator (with
// NumLock off Orca reviews the screen with them, and keypad Enter is its "where am I"), and any
// key pressed while the screen reader's modifier is held: Insert or keypad Insert in Orca's
// desktop layout, CapsLock in its laptop layout, and the modifier itself. Which layout Orca uses
// the window cannot see, so all of them count; none of them types anything in a field. Whether
// the modifier was held is decided as the key first comes, since by the time a late copy comes
// the modifier may be long released.
class ScreenReaderKeys {
  public:
    // Sees every key event of the application, in order; returns whether it is to be dropped.
    bool Takes(const KeySeen& key, bool readerActive);

    // The same for a Qt event; events other than keys are never taken.
    bool Takes(const QEvent& event);

  private:
    struct Pending {
        KeySeen key;
        bool readers = false;
    };
    static bool IsModifier(const KeySeen& key);
    static bool Matches(const KeySeen& original, const KeySeen& copy);

    bool modifierHeld_ = false;
    // The keys handed to the bridge whose copies may still come; those the screen reader kept
    // never come and are passed over by a later copy.
    std::deque<Pending> pending_;
};

}  // namespace bio
