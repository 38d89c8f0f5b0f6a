#include "app/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace bio {

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text,
             const QString& detail = {}) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    if (!detail.isEmpty()) {
        // Orca speaks the focused button's description with the button, and asked where it is,
        // so the detail is the button's alone: on the box as well it was heard twice.
        box.button(QMessageBox::Ok)->setAccessibleDescription(detail);
    }
    box.exec();
}

QString FromLatin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void QtMessageBoxPresenter::ShowStop(const QString& title, const QString& text) {
    ShowBox(QMessageBox::Critical, title, text);
}

void QtMessageBoxPresenter::ShowPlain(const QString& title, const QString& text) {
    ShowBox(QMessageBox::NoIcon, title, text);
}

void QtMessageBoxPresenter::ShowStopExplained(const QString& title, const QString& text,
                                              const QString& detail) {
    ShowBox(QMessageBox::Critical, title, text, detail);
}

void QtMessageBoxPresenter::ShowPlainExplained(const QString& title, const QString& text,
                                               const QString& detail) {
    ShowBox(QMessageBox::NoIcon, title, text, detail);
}

void BoxMessageReporter::ShowMessage(std::string_view text, std::string_view caption) {
    if (explain) {
        boxes_.ShowPlainExplained(FromLatin1(caption), FromLatin1(text), explain());
    } else {
        boxes_.ShowPlain(FromLatin1(caption), FromLatin1(text));
    }
}

}  // namespace bio
