#pragma once

#include <QString>
#include <string_view>

#include "core/message_reporter.h"

namespace bio {

// The program's modal boxes, behind one seam so that tests can answer them without a real box.
class MessageBoxPresenter {
  public:
    virtual ~MessageBoxPresenter() = default;
    // A box with a stop icon and one OK button: the error report.
    virtual void ShowStop(const QString& title, const QString& text) = 0;
    // A box with no icon and one OK button.
    virtual void ShowPlain(const QString& title, const QString& text) = 0;
};

// Real boxes, owned by the active window so that they block it.
class QtMessageBoxPresenter final : public MessageBoxPresenter {
  public:
    void ShowStop(const QString& title, const QString& text) override;
    void ShowPlain(const QString& title, const QString& text) override;
};

// The rejection message of a request, shown as a plain box.
class BoxMessageReporter final : public MessageReporter {
  public:
    explicit BoxMessageReporter(MessageBoxPresenter& boxes) : boxes_(boxes) {}
    void ShowMessage(std::string_view text, std::string_view caption) override;

  private:
    MessageBoxPresenter& boxes_;
};

}  // namespace bio
