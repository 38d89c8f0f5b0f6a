// Starts the program as its main() does and prints the wall-clock time (ms since the epoch,
// fractional) at which the window has been shown and painted, then quits. The benchmark script
// subtracts the moment it launched the process.
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "application.h"
#include "main_window.h"
#include "message_boxes.h"

namespace {

class FirstPaintWatcher final : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Report once the paint event itself has been handled.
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
    bio::QtMessageBoxPresenter boxes;
    bio::Application app(argc, argv, boxes);
    TForm1 form(boxes);
    Form1 = &form;
    FirstPaintWatcher watcher;
    form.installEventFilter(&watcher);
    form.show();
    return bio::Application::exec();
}
