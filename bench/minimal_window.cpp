// The floor for the window's start: a bare Qt Widgets program with a window of the same size and
// caption, reporting its first paint exactly as startup_probe does.
#include <QApplication>
#include <QWidget>

#include "bench/first_paint_watcher.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString(50, QLatin1Char('x')));
    window.resize(683, 579);
    bio::bench::FirstPaintWatcher watcher;
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
