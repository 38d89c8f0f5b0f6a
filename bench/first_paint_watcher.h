#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace bio::bench {

// Installed on a window: once its first paint has been handled, prints the wall-clock time (ms
// since the epoch, fractional) and quits. The benchmark script subtracts the moment it launched
// the process.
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

}  // namespace bio::bench
