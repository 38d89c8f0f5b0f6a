#pragma once

namespace bio {

// Makes the program's window a window for screen readers (a frame, not a filler). Safe to call
// any number of times; the first call must come before the window is looked up.
void InstallWindowAccessibility();

}  // namespace bio
