#pragma once

class QObject;

namespace bio {

// While one lives, the changes to the text, caret and selection of `field` reach no screen
// reader. A field selects its text when the keyboard brings the focus, and on leaving drops the
// selection and may write its value anew; Qt reports all of it before the focus itself moves,
// so Orca spoke "15 selected" twice on arriving (once for the change, once with the field) and
// "Text unselected" or "Selection deleted" on leaving. What a field holds when it gets the focus
// is spoken with the focus anyway.
class UnspokenChanges {
  public:
    explicit UnspokenChanges(const QObject& field);
    ~UnspokenChanges();
    UnspokenChanges(const UnspokenChanges&) = delete;
    UnspokenChanges& operator=(const UnspokenChanges&) = delete;

  private:
    const QObject* outer_;
};

// Puts the filter in place that UnspokenChanges needs; once, at the program's start.
void InstallChangeFilter();

}  // namespace bio
