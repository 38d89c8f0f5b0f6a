#pragma once

#include <QApplication>
#include <QTranslator>

#include "app/error_report.h"
#include "app/screen_reader_keys.h"

namespace bio {

// The application object. Qt must not be unwound by an exception, so every event is delivered
// inside the error report: what escapes a handler is shown and the event loop goes on.
class Application final : public QApplication {
  public:
    Application(int& argc, char** argv, MessageBoxPresenter& boxes);
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    ErrorReport report_;
    ScreenReaderKeys screenReaderKeys_;
    // Qt's own texts (the save dialog's buttons and labels) in the user's language; the
    // program's texts are its own and not translated.
    QTranslator qtTexts_;
};

}  // namespace bio
