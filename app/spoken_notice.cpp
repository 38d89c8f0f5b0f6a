#include "app/spoken_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace bio {

namespace {

class SpokenNoticeAccessible final : public QAccessibleWidget {
  public:
    explicit SpokenNoticeAccessible(SpokenNotice* notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? static_cast<SpokenNotice*>(widget())->Text() : QString();
    }
};

}  // namespace

SpokenNotice::SpokenNotice(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("SpokenNotice"));
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void SpokenNotice::Say(const QString& text) {
    text_ = text;
    if (!QAccessible::isActive()) {
        return;
    }
    // Orca speaks a notification as it becomes showing; the widget stays hidden.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

SpokenNotice* FindSpokenNotice(const QWidget& window) {
    return dynamic_cast<SpokenNotice*>(
        window.findChild<QWidget*>(QStringLiteral("SpokenNotice"), Qt::FindDirectChildrenOnly));
}

void MakeSpokenNotice(QWidget& window) {
    new SpokenNotice(&window);
}

void SayToScreenReaders(const QWidget& control, const QString& text) {
    if (auto* notice = FindSpokenNotice(*control.window())) {
        notice->Say(text);
    }
}

QAccessibleInterface* SpokenNoticeInterface(const QString&, QObject* object) {
    auto* notice = dynamic_cast<SpokenNotice*>(object);
    return notice != nullptr ? new SpokenNoticeAccessible(notice) : nullptr;
}

}  // namespace bio
