#pragma once

#include <QString>
#include <QWidget>

class QAccessibleInterface;

namespace bio {

// A notice for screen readers alone, where a key did nothing visible: a screen reader speaks a
// notification the moment it is shown, wherever the focus is. The widget itself is never
// shown; it lives hidden in the window so that screen readers find it in the window's tree.
class SpokenNotice final : public QWidget {
  public:
    explicit SpokenNotice(QWidget* window);

    const QString& Text() const { return text_; }
    // Has screen readers speak `text` now.
    void Say(const QString& text);

  private:
    QString text_;
};

// Makes the window's notice; once, as the window is made.
void MakeSpokenNotice(QWidget& window);
// The window's notice, or null.
SpokenNotice* FindSpokenNotice(const QWidget& window);

// Has screen readers speak `text` by the notice of the window that `control` is in; nothing
// when it has none or no screen reader listens.
void SayToScreenReaders(const QWidget& control, const QString& text);

// The interface screen readers get for a notice.
QAccessibleInterface* SpokenNoticeInterface(const QString& className, QObject* object);

}  // namespace bio
