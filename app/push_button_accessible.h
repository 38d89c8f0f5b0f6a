#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace bio {

// The window's push buttons as screen readers get them: Qt's button in all but one thing, a
// button that does nothing for now (a month step at the year's end) is reported unavailable
// while it looks and takes the focus as ever.
QAccessibleInterface* PushButtonInterface(const QString& className, QObject* object);

}  // namespace bio
