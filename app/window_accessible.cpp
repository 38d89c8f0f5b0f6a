#include "window_accessible.h"

#include <QAccessibleWidget>

#include "main_window.h"

namespace bio {

namespace {

QAccessibleInterface* WindowInterface(const QString&, QObject* object) {
    auto* form = dynamic_cast<TForm1*>(object);
    return form != nullptr ? new QAccessibleWidget(form, QAccessible::Window) : nullptr;
}

}  // namespace

void InstallWindowAccessibility() {
    // Qt keeps each factory once, and forgets them all when the application object goes.
    QAccessible::installFactory(WindowInterface);
}

}  // namespace bio
