#pragma once

#include <QString>
#include <exception>
#include <string_view>

#include "app/message_boxes.h"

namespace bio {

// The message as the report shows it: a full stop is added when the last character sorts after
// ".", so that "... value" reads as a sentence but "... chart." does not get two.
QString ErrorReportText(std::string_view message);

// The report's title: the executable's file name without its folder, cut at its first ".",
// every letter after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

// The one report of an error that ends an event handler: a stop box with the error's text,
// after which the program goes on.
class ErrorReport {
  public:
    explicit ErrorReport(MessageBoxPresenter& boxes) : boxes_(boxes) {}

    // Screen readers hear with it why the error happened and what to do, where that is known.
    void Show(std::exception_ptr error) const;
    // The same report, with `detail` for screen readers only.
    void ShowExplained(std::exception_ptr error, const QString& detail) const;

    // Runs one handler; an error ends it and is reported. Returns whether it ran to its end.
    template <typename Handler>
    bool Run(Handler&& handler) const {
        try {
            handler();
            return true;
        } catch (...) {
            Show(std::current_exception());
            return false;
        }
    }

  private:
    MessageBoxPresenter& boxes_;
};

}  // namespace bio
