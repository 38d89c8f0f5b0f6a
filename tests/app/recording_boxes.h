#pragma once

#include <QString>
#include <ostream>
#include <vector>

#include "app/message_boxes.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace bio::testing {

// Answers every box at once and remembers what it showed.
class RecordingBoxes final : public MessageBoxPresenter {
  public:
    struct Box {
        bool stop;
        QString title;
        QString text;
        bool operator==(const Box&) const = default;
    };

    void ShowStop(const QString& title, const QString& text) override {
        shown.push_back({true, title, text});
    }
    void ShowPlain(const QString& title, const QString& text) override {
        shown.push_back({false, title, text});
    }

    void ShowStopExplained(const QString& title, const QString& text,
                           const QString& detail) override {
        ShowStop(title, text);
        details.push_back(detail);
    }
    void ShowPlainExplained(const QString& title, const QString& text,
                            const QString& detail) override {
        ShowPlain(title, text);
        details.push_back(detail);
    }

    std::vector<Box> shown;
    // What screen readers alone were told with each box that told them anything.
    std::vector<QString> details;
};

inline void PrintTo(const RecordingBoxes::Box& box, std::ostream* os) {
    *os << (box.stop ? "stop box " : "plain box ") << box.title.toStdString() << ": "
        << box.text.toStdString();
}

}  // namespace bio::testing
