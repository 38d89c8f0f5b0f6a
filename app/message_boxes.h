#pragma once

#include <QString>
#include <functional>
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
    // The same boxes, with `detail` told to screen readers only, as the description of the box
    // and of its button: what they show stays as it is.
    virtual void ShowStopExplained(const QString& title, const QString& text, const QString&) {
        ShowStop(title, text);
    }
    virtual void ShowPlainExplained(const QString& title, const QString& text, const QString&) {
        ShowPlain(title, text);
    }
};

// Real boxes, owned by the active window so that they block it.
class QtMessageBoxPresenter final : public MessageBoxPresenter {
  public:
    void ShowStop(const QString& title, const QString& text) override;
    void ShowPlain(const QString& title, const QString& text) override;
    void ShowStopExplained(const QString& title, const QString& text,
                           const QString& detail) override;
    void ShowPlainExplained(const QString& title, const QString& text,
                            const QString& detail) override;
};

// The rejection message of a request, shown as a plain box; `explain`, when set, gives the
// words for screen readers at the moment the box is shown.
class BoxMessageReporter final : public MessageReporter {
  public:
    explicit BoxMessageReporter(MessageBoxPresenter& boxes) : boxes_(boxes) {}
    void ShowMessage(std::string_view text, std::string_view caption) override;

    std::function<QString()> explain;

  private:
    MessageBoxPresenter& boxes_;
};

}  // namespace bio
