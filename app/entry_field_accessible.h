#pragma once

#include <QAccessible>
#include <QString>

class QObject;

namespace bio {

// The accessibility factory of EntryField: an editable text for screen readers whose lines are
// its whole text; null for any other object.
QAccessibleInterface* EntryFieldInterface(const QString& className, QObject* object);

}  // namespace bio
