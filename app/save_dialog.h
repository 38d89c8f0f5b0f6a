#pragma once

class QFileDialog;
class QWidget;

namespace bio {

// The save dialog of "Uloz", built the first time anything asks for it: Qt's file dialog costs
// more to build than the rest of the window together, and most runs never save. Reads as the
// dialog itself: `QFileDialog* d = holder;` and `holder->exec()`.
class LazySaveDialog {
  public:
    using SetUp = void (*)(QFileDialog&);

    LazySaveDialog(QWidget* parent, SetUp setUp) : parent_(parent), setUp_(setUp) {}
    LazySaveDialog(const LazySaveDialog&) = delete;
    LazySaveDialog& operator=(const LazySaveDialog&) = delete;

    QFileDialog* Get();
    operator QFileDialog*() { return Get(); }
    QFileDialog* operator->() { return Get(); }

  private:
    QWidget* parent_;
    SetUp setUp_;
    // Owned by the parent, as every control.
    QFileDialog* dialog_ = nullptr;
};

}  // namespace bio
