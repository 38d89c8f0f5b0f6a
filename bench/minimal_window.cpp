// The floor for the window's start: a bare Qt Widgets program with a window of the same size and
// caption, open until it is ended. scripts/bench-window times it from the outside as it times
// the real program.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString(50, QLatin1Char('x')));
    window.resize(683, 579);
    window.show();
    return QApplication::exec();
}
