#include "application.h"

namespace bio {

Application::Application(int& argc, char** argv, MessageBoxPresenter& boxes)
    : QApplication(argc, argv), report_(boxes) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    report_.Run([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace bio
