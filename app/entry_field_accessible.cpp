#include "app/entry_field_accessible.h"

#include <QAccessibleWidget>
#include <QFontMetrics>

#include "app/entry_fields.h"

namespace bio {

namespace {

bool IsWholeLine(QAccessible::TextBoundaryType boundary) {
    return boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary ||
           boundary == QAccessible::NoBoundary;
}

// An entry field as a screen reader reads it: Qt's own line-edit interface, but a field of one
// line answers every offset's line with its whole text. Qt 6.4 gives the line at the last
// character by line-break rules instead, and Orca, which asks for the line there when the caret
// is at the end, spoke a selected "15" as "1".
class EntryFieldAccessible final : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
  public:
    explicit EntryFieldAccessible(EntryField* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Field()->isReadOnly();
        state.readOnly = Field()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? Field()->text() : QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value) {
            Field()->setText(text);
        } else {
            QAccessibleWidget::setText(t, text);
        }
    }

    // The text interface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && Field()->hasSelectedText()) {
            *startOffset = Field()->selectionStart();
            *endOffset = Field()->selectionEnd();
        }
    }
    int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            Field()->deselect();
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            Field()->setSelection(startOffset, endOffset - startOffset);
        }
    }
    int cursorPosition() const override { return Field()->cursorPosition(); }
    void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        if (startOffset < 0 || endOffset < startOffset) {
            return {};
        }
        return Field()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Field()->text().size()); }
    QRect characterRect(int offset) const override {
        const QRect local = Field()->CharacterRect(offset);
        return local.isNull() ? QRect()
                              : QRect(Field()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Field()->mapFromGlobal(point);
        return Field()->rect().contains(local) ? Field()->cursorPositionAt(local) : -1;
    }
    void scrollToSubstring(int startIndex, int) override { Field()->setCursorPosition(startIndex); }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        // One run of plain text.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        if (IsWholeLine(boundary)) {
            *startOffset = 0;
            *endOffset = characterCount();
            return Field()->text();
        }
        return QAccessibleTextInterface::textAtOffset(Offset(offset), boundary, startOffset,
                                                      endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        if (IsWholeLine(boundary)) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return QAccessibleTextInterface::textBeforeOffset(Offset(offset), boundary, startOffset,
                                                          endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        if (IsWholeLine(boundary)) {
            *startOffset = *endOffset = -1;
            return {};
        }
        return QAccessibleTextInterface::textAfterOffset(Offset(offset), boundary, startOffset,
                                                         endOffset);
    }

    // The editable-text interface: the field's text as a whole, as its context menu edits it.
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        QString whole = Field()->text();
        if (startOffset < 0 || endOffset < startOffset || endOffset > whole.size()) {
            return;
        }
        Field()->setText(whole.replace(startOffset, endOffset - startOffset, text));
    }

  private:
    EntryField* Field() const { return static_cast<EntryField*>(widget()); }
    // -2 stands for the caret.
    int Offset(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

}  // namespace

QAccessibleInterface* EntryFieldInterface(const QString&, QObject* object) {
    auto* field = dynamic_cast<EntryField*>(object);
    return field != nullptr ? new EntryFieldAccessible(field) : nullptr;
}

}  // namespace bio
