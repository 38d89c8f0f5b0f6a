#pragma once

namespace bio {

// Makes every EntryField an editable text for screen readers whose lines are its whole text.
// Safe to call any number of times; the first call must come before the first field is looked
// up by the accessibility framework.
void InstallEntryFieldAccessibility();

}  // namespace bio
