#pragma once

#include <QPushButton>
#include <optional>

#include "app/focus_mark.h"

namespace bio {

// A push button of the window: pressed by the space bar and by Enter, never a default button.
class PushButton final : public QPushButton {
  public:
    PushButton(const QString& caption, QWidget* parent);

    // The mouse press that is giving this button the focus right now is not to press it: the
    // field it took the focus from failed to leave cleanly.
    void RefuseNextPress() { refuseNextPress_ = true; }

    // Whether screen readers hear the button as unavailable: it does nothing now, though it
    // looks and takes the focus as ever. Setting it tells them of a change.
    void ReportUnavailable(bool unavailable);
    bool ReportsUnavailable() const { return unavailable_; }

    // Screen readers hear `note` before the button's description until the focus leaves it.
    void NoteUntilFocusLeaves(const QString& note);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    FocusMark focusMark_;
    bool refuseNextPress_ = false;
    bool unavailable_ = false;
    // The description as it was before a note, while one is in front of it.
    std::optional<QString> describedBeforeNote_;
};

}  // namespace bio
