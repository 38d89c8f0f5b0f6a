#include "app/entry_fields.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include "app/keyboard_focus.h"
#include "app/push_button.h"
#include "app/spoken_notice.h"
#include "app/unspoken_changes.h"
#include "core/text_to_int.h"
#include "request/refusal_words.h"

namespace bio {

namespace {

constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kBackspace = 8;
constexpr char16_t kDelete = 127;
// Ctrl+V as the key filter sees it.
constexpr char16_t kPaste = 22;

bool IsKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

// Leaving for another application, a popup of the field (its context menu) or no control at all
// (the window closing) is not leaving the field for another control of the window.
bool MovesToAnotherControl(const QWidget& field, const QFocusEvent& event) {
    if (event.reason() == Qt::ActiveWindowFocusReason || event.reason() == Qt::PopupFocusReason) {
        return false;
    }
    const QWidget* next = QApplication::focusWidget();
    return next != nullptr && next != &field && next->window() == field.window();
}

}  // namespace

std::optional<QChar> TypedCharacter(const QKeyEvent& event) {
    const bool control = event.modifiers() & Qt::ControlModifier;
    const bool alt = event.modifiers() & Qt::AltModifier;
    const int key = event.key();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(control ? kLineFeed : kCarriageReturn);
        case Qt::Key_Backspace:
            return QChar(control ? kDelete : kBackspace);
        case Qt::Key_Delete:
            return std::nullopt;
        default:
            break;
    }
    if (control && !alt && key >= Qt::Key_A && key <= Qt::Key_Z) {
        return QChar(static_cast<char16_t>(key - Qt::Key_A + 1));
    }
    const QString text = event.text();
    if (text.isEmpty() || text == QStringLiteral("\x7f")) {
        return std::nullopt;
    }
    // A composed text of several characters is not one digit; a text field passes it whole.
    return text.size() == 1 ? text.front() : QChar(QChar::ReplacementCharacter);
}

EntryField::EntryField(const ErrorReport& report, QWidget* parent)
    : QLineEdit(parent), report_(report) {
    // A line edit reports its caret to screen readers the first time the caret moves from its
    // initial nowhere; when that happens at the first focus, the report comes before Qt
    // announces the focus, and Orca takes it for a silent move of the focus: a field met for the
    // first time went unnamed. Setting the text puts the caret in place now, as a maximum length
    // does for the numeric fields.
    setText(QString());
    // Text gets in by typing or by the context menu, not by dropping it.
    setAcceptDrops(false);
}

void EntryField::KeepTextInset(int pixels) {
    textInset_ = pixels;
    ApplyTextInset();
}

QRect EntryField::CharacterRect(int offset) const {
    const QString shown = displayText();
    if (offset < 0 || offset >= shown.size()) {
        return {};
    }
    // The caret stands before the character at its position; the others are measured from it.
    const QFontMetrics metrics = fontMetrics();
    const int caretX = cursorRect().center().x();
    const auto advance = [&](int n) { return metrics.horizontalAdvance(shown.left(n)); };
    const int x = caretX - advance(cursorPosition()) + advance(offset);
    return {x, cursorRect().top(), metrics.horizontalAdvance(shown.at(offset)),
            cursorRect().height()};
}

void EntryField::ApplyTextInset() {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    if (contents.isEmpty()) {
        return;
    }
    setTextMargins(textInset_ - contents.left(), 0, textInset_ - (width() - 1 - contents.right()),
                   0);
}

bool EntryField::event(QEvent* event) {
    // The style polishes the field, and may set margins of its own, inside the base class's
    // handling of these events.
    const bool handled = QLineEdit::event(event);
    switch (event->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::Resize:
            ApplyTextInset();
            break;
        default:
            break;
    }
    return handled;
}

void EntryField::keyPressEvent(QKeyEvent* event) {
    const std::optional<QChar> typed = TypedCharacter(*event);
    if (!typed || !onKeyPress) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QChar key = *typed;
    const bool ran = report_.Run([&] { onKeyPress(key); });
    if (!ran) {
        event->accept();
        return;
    }
    if (key.isNull()) {
        TellRefused(*typed);
        event->accept();
        return;
    }
    if (key.isDigit() && text().size() >= maxLength() && !hasSelectedText()) {
        // A full field takes no more; the echo of the key alone would say it did.
        SayToScreenReaders(*this, FieldFullText(accessibleName(), maxLength()));
    }
    QLineEdit::keyPressEvent(event);
}

void EntryField::TellRefused(QChar typed) const {
    // Enter moved on, and the other control characters type nothing anywhere.
    if (typed == QChar(kPaste)) {
        SayToScreenReaders(*this, PasteRefusedText(accessibleName()));
    } else if (typed.isPrint()) {
        SayToScreenReaders(*this, OnlyDigitsText(accessibleName()));
    }
}

void EntryField::focusInEvent(QFocusEvent* event) {
    const UnspokenChanges arriving(*this);
    QLineEdit::focusInEvent(event);
    // Typing replaces the text after Tab, an Enter step or a programmatic move; a mouse click
    // keeps the caret where it was clicked.
    if (IsKeyboardReason(event->reason())) {
        selectAll();
    }
}

void EntryField::focusOutEvent(QFocusEvent* event) {
    bool refused = false;
    {
        const UnspokenChanges leaving(*this);
        QLineEdit::focusOutEvent(event);
        if (!onExit || !MovesToAnotherControl(*this, *event)) {
            return;
        }
        try {
            onExit();
        } catch (const ConversionError&) {
            // The stop box quotes the text but names no field: screen readers hear which.
            report_.ShowExplained(std::current_exception(), NotANumberText(accessibleName()));
            refused = true;
        } catch (...) {
            report_.Show(std::current_exception());
            refused = true;
        }
    }
    if (refused && event->reason() == Qt::MouseFocusReason) {
        // The click that took the focus away must not go on to press a button.
        if (auto* button = dynamic_cast<PushButton*>(QApplication::focusWidget())) {
            button->RefuseNextPress();
        }
    }
}

void EntryField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QStyleOptionFrame option;
    initStyleOption(&option);
    focusMark_.Paint(*this, option.state, [&](QPainter& painter, QStyle::State state) {
        option.state = state;
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, nullptr);
    });
}

void NumericKeyPress(QChar& key, QWidget& target) {
    if (key == QChar(kCarriageReturn)) {
        GiveKeyboardFocus(target);
    }
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    if (!digit && key != QChar(kBackspace)) {
        key = QChar();
    }
}

void TextKeyPress(QChar& key, QWidget& target) {
    if (key == QChar(kCarriageReturn)) {
        GiveKeyboardFocus(target);
    }
}

void NormaliseNumber(QLineEdit& field) {
    if (field.text().isEmpty()) {
        field.setText(QStringLiteral("0"));
    }
    // UTF-8 keeps every digit, sign and prefix as it is, and lets a failure's message show the
    // text exactly as the field holds it.
    const std::int32_t value = TextToInt(field.text().toUtf8().toStdString());
    field.setText(QString::number(value));
}

}  // namespace bio
