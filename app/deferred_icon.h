#pragma once

#include <QIcon>
#include <QObject>

class QWidget;

namespace bio {

// Gives a window its icon once the window is on screen: when it is first activated, or just
// after its first paint, whichever comes first. Building the icon (a lookup in the icon theme and
// six PNG pictures) costs more than painting the whole window, and only the window manager needs
// it, once the window is up.
class DeferredWindowIcon final : public QObject {
  public:
    using Make = QIcon (*)();

    // Owned by `window`.
    DeferredWindowIcon(QWidget& window, Make make);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Apply();

    QWidget& window_;
    Make make_;
    bool applied_ = false;
};

}  // namespace bio
