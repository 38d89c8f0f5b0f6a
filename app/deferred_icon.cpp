#include "app/deferred_icon.h"

#include <QEvent>
#include <QWidget>

namespace bio {

DeferredWindowIcon::DeferredWindowIcon(QWidget& window, Make make)
    : QObject(&window), window_(window), make_(make) {
    window.installEventFilter(this);
}

bool DeferredWindowIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && !applied_) {
        if (event->type() == QEvent::WindowActivate) {
            // Whoever activates the window may look at its icon next.
            Apply();
        } else if (event->type() == QEvent::Paint) {
            // Queued, so that the painted window reaches the screen first.
            QMetaObject::invokeMethod(this, &DeferredWindowIcon::Apply, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void DeferredWindowIcon::Apply() {
    if (applied_) {
        return;
    }
    applied_ = true;
    window_.removeEventFilter(this);
    window_.setWindowIcon(make_());
}

}  // namespace bio
