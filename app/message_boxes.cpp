#include "app/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace bio {

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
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

void BoxMessageReporter::ShowMessage(std::string_view text, std::string_view caption) {
    boxes_.ShowPlain(FromLatin1(caption), FromLatin1(text));
}

}  // namespace bio
