#pragma once

#include <QChar>
#include <QLineEdit>
#include <functional>
#include <optional>

#include "app/error_report.h"
#include "app/focus_mark.h"

class QKeyEvent;

namespace bio {

// The character a key press types, as the field's key-press handler sees it: Enter is a
// carriage return, Ctrl with a letter its control character (so Ctrl+V is code 22, not a
// paste). Editing keys that type nothing (arrows, Home, End, Delete) give none.
std::optional<QChar> TypedCharacter(const QKeyEvent& event);

// An entry field with the key-press and exit events of the window's form.
class EntryField final : public QLineEdit {
  public:
    EntryField(const ErrorReport& report, QWidget* parent);

    // Sees each typed character before the field inserts it; setting it to the null character
    // discards it.
    std::function<void(QChar& key)> onKeyPress;
    // Runs when the focus moves from this field to another control of the window.
    std::function<void()> onExit;

    // The text's room starts `pixels` in from the field's left and right edges, whatever style
    // draws the field. A style's own padding suits its own font and field sizes; at the
    // window's fixed sizes it would hide digits (Adwaita leaves room for two of a year's four),
    // so neither the style's contents rectangle nor the margins its polish sets are kept. The
    // style still draws the frame, the colours and the focus; a style sheet would take the
    // drawing from the style, and a style of the window's own would ignore the user's. One
    // pixel by default, as Fusion has it.
    void KeepTextInset(int pixels);

    // Where the character at `offset` is drawn, in the field's coordinates; null past the text.
    QRect CharacterRect(int offset) const;

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    const ErrorReport& report_;
    FocusMark focusMark_;
    void ApplyTextInset();
    // Tells screen readers why the key filter dropped `typed`.
    void TellRefused(QChar typed) const;

    int textInset_ = 1;
};

// The key press of a numeric field: Enter steps to `target`; only digits and backspace get in.
void NumericKeyPress(QChar& key, QWidget& target);

// The key press of a text field: Enter steps to `target`; every character gets in.
void TextKeyPress(QChar& key, QWidget& target);

// The exit of a numeric field: the text becomes its number in plain decimal, an empty text 0.
// Throws ConversionError, leaving the text as it was, when the text is not a whole number.
void NormaliseNumber(QLineEdit& field);

}  // namespace bio
