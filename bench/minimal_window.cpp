// The floor for the window's start: a bare Qt Widgets program with a window of the same size and
// caption, reporting its first paint exactly as startup_probe does.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

class FirstPaintWatcher final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::printf("%.3f\n", std::chrono::duration<double, std::milli>(now).count());
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString(50, QLatin1Char('x')));
    window.resize(683, 579);
    FirstPaintWatcher watcher;
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
