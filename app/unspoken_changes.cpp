#include "app/unspoken_changes.h"

#include <QAccessible>
#include <QAccessibleEvent>

namespace bio {

namespace {

// Only the GUI thread reports to screen readers.
const QObject* unspoken = nullptr;
QAccessible::UpdateHandler nextHandler = nullptr;

bool IsFieldChange(QAccessible::Event type) {
    switch (type) {
        case QAccessible::TextSelectionChanged:
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextCaretMoved:
            return true;
        default:
            return false;
    }
}

void FilterUpdate(QAccessibleEvent* event) {
    if (unspoken != nullptr && event->object() == unspoken && IsFieldChange(event->type())) {
        return;
    }
    if (nextHandler != nullptr) {
        nextHandler(event);
        return;
    }
    // Without a handler Qt hands the event to the platform's bridge (AT-SPI): the filter steps
    // aside for the time of that one call.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(FilterUpdate);
}

}  // namespace

UnspokenChanges::UnspokenChanges(const QObject& field) : outer_(unspoken) {
    unspoken = &field;
}

UnspokenChanges::~UnspokenChanges() {
    unspoken = outer_;
}

void InstallChangeFilter() {
    // What was there before comes after the filter.
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(FilterUpdate);
    if (before != FilterUpdate) {
        nextHandler = before;
    }
}

}  // namespace bio
