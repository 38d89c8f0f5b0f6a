#pragma once

#include <QApplication>

#include "app/error_report.h"

namespace bio {

// The application object. Qt must not be unwound by an exception, so every event is delivered
// inside the error report: what escapes a handler is shown and the event loop goes on.
class Application final : public QApplication {
  public:
    Application(int& argc, char** argv, MessageBoxPresenter& boxes);
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    ErrorReport report_;
};

}  // namespace bio
