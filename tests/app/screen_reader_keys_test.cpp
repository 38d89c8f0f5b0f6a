// Keys that belong to the screen reader: taken from the window whether the screen reader answers
// the bridge in time or not, in Orca's desktop and laptop layouts alike.
#include <gtest/gtest.h>

#include <Qt>
#include <string>
#include <vector>

#include "app/screen_reader_keys.h"

namespace {

using bio::KeySeen;
using bio::ScreenReaderKeys;

KeySeen Press(int key, bool keypad = false) {
    return {true, key, keypad, static_cast<std::uint32_t>(key & 0xff), false, true};
}
KeySeen Release(int key, bool keypad = false) {
    KeySeen seen = Press(key, keypad);
    seen.press = false;
    return seen;
}
// The bridge's copy of a key, handed on after the screen reader let it go or answered late.
KeySeen Copy(KeySeen key) {
    key.spontaneous = false;
    return key;
}

struct KeysCase {
    const char* what;
    std::vector<KeySeen> first;  // as the keys come from the window system
    std::vector<bool> kept;      // which of them the screen reader kept (no copy comes)
    std::vector<bool> taken;     // of the copies that come, in order, which are dropped
};

std::ostream& operator<<(std::ostream& os, const KeysCase& c) {
    return os << c.what;
}

class ScreenReaderKeysTest : public ::testing::TestWithParam<KeysCase> {};

// Every key first passes to the bridge; then the copies of those not kept come, all of them
// after the last key, as when the screen reader was late for all.
TEST_P(ScreenReaderKeysTest, TakesTheCopiesThatAreTheScreenReaders) {
    const KeysCase& c = GetParam();
    ScreenReaderKeys keys;
    for (const KeySeen& key : c.first) {
        EXPECT_FALSE(keys.Takes(key, true)) << "a key as it first comes goes to the bridge";
    }
    std::vector<bool> taken;
    for (std::size_t i = 0; i < c.first.size(); ++i) {
        if (!c.kept[i]) {
            taken.push_back(keys.Takes(Copy(c.first[i]), true));
        }
    }
    EXPECT_EQ(taken, c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ScreenReaderKeysTest,
    ::testing::Values(KeysCase{"Insert+T late",
                               {Press(Qt::Key_Insert), Press(Qt::Key_T), Release(Qt::Key_T),
                                Release(Qt::Key_Insert)},
                               {false, false, false, false},
                               {true, true, true, true}},
                      KeysCase{"Insert kept in time, T late",
                               {Press(Qt::Key_Insert), Press(Qt::Key_T), Release(Qt::Key_T),
                                Release(Qt::Key_Insert)},
                               {true, false, false, true},
                               {true, true}},
                      KeysCase{"keypad Insert+F late",
                               {Press(Qt::Key_Insert, true), Press(Qt::Key_F), Release(Qt::Key_F),
                                Release(Qt::Key_Insert, true)},
                               {false, false, false, false},
                               {true, true, true, true}},
                      KeysCase{"CapsLock+Return late",
                               {Press(Qt::Key_CapsLock), Press(Qt::Key_Return),
                                Release(Qt::Key_Return), Release(Qt::Key_CapsLock)},
                               {false, false, false, false},
                               {true, true, true, true}},
                      KeysCase{"T after Insert was released",
                               {Press(Qt::Key_Insert), Release(Qt::Key_Insert), Press(Qt::Key_T),
                                Release(Qt::Key_T)},
                               {false, false, false, false},
                               {true, true, false, false}},
                      KeysCase{"plain typing and Return",
                               {Press(Qt::Key_A), Release(Qt::Key_A), Press(Qt::Key_Return),
                                Release(Qt::Key_Return)},
                               {false, false, false, false},
                               {false, false, false, false}},
                      KeysCase{"keypad Enter late, keypad digit",
                               {Press(Qt::Key_Enter, true), Release(Qt::Key_Enter, true),
                                Press(Qt::Key_5, true), Release(Qt::Key_5, true)},
                               {false, false, false, false},
                               {true, true, false, false}}));

// Without a screen reader nothing is taken, and what was noted before is forgotten.
TEST(ScreenReaderKeys, TakesNothingWithoutAScreenReader) {
    ScreenReaderKeys keys;
    EXPECT_FALSE(keys.Takes(Press(Qt::Key_Insert), true));
    EXPECT_FALSE(keys.Takes(Press(Qt::Key_T), false));
    EXPECT_FALSE(keys.Takes(Copy(Press(Qt::Key_T)), false));
    EXPECT_FALSE(keys.Takes(Copy(Press(Qt::Key_Insert, true)), false));
    EXPECT_FALSE(keys.Takes(Press(Qt::Key_T), true));
    EXPECT_FALSE(keys.Takes(Copy(Press(Qt::Key_T)), true));
}

// A copy that stands for no key the bridge had (one the program sent itself) passes.
TEST(ScreenReaderKeys, PassesAKeyTheBridgeNeverHad) {
    ScreenReaderKeys keys;
    EXPECT_FALSE(keys.Takes(Press(Qt::Key_Insert), true));
    EXPECT_FALSE(keys.Takes(Copy(Press(Qt::Key_Z)), true));
}

}  // namespace
