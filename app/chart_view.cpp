#include "app/chart_view.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

namespace bio {

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& ChartView::Picture() {
    MakePendingPicture();
    return picture_;
}

const QImage& ChartView::Picture() const {
    MakePendingPicture();
    return picture_;
}

void ChartView::SetPicture(QImage picture) {
    pending_ = nullptr;
    picture_ = std::move(picture);
    update();
}

void ChartView::SetTextAlternative(const QString& name, const QString& description,
                                   const QStringList& lines) {
    const auto before = static_cast<int>(textLines_.size());
    const auto after = static_cast<int>(lines.size());
    const int kept = std::min(before, after);
    // Lines a shorter chart no longer has go before they are invalid, while a screen reader can
    // still find them in its tree.
    AnnounceLines(QAccessible::ObjectDestroyed, kept, before);
    textName_ = name;
    textDescription_ = description;
    textLines_ = lines;
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent descriptionChanged(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&descriptionChanged);
    AnnounceLines(QAccessible::NameChanged, 0, kept);
    AnnounceLines(QAccessible::ObjectCreated, kept, after);
}

void ChartView::AnnounceLines(QAccessible::Event type, int first, int end) const {
    // Without a screen reader nobody listens, and asking for the lines would make them.
    if (!QAccessible::isActive() || first >= end) {
        return;
    }
    QAccessibleInterface* view =
        QAccessible::queryAccessibleInterface(const_cast<ChartView*>(this));
    for (int i = first; view != nullptr && i < end; ++i) {
        if (QAccessibleInterface* line = view->child(i)) {
            QAccessibleEvent event(line, type);
            QAccessible::updateAccessibility(&event);
            // A line gone for good leaves Qt's registry, so that a screen reader still asking
            // for it finds it gone rather than invalid.
            if (type == QAccessible::ObjectDestroyed) {
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(line));
            }
        }
    }
}

void ChartView::SetPictureLater(QImage (*make)()) {
    pending_ = make;
    update();
}

void ChartView::MakePendingPicture() const {
    if (pending_ != nullptr) {
        picture_ = pending_();
        pending_ = nullptr;
    }
}

void ChartView::paintEvent(QPaintEvent*) {
    MakePendingPicture();
    QPainter painter(this);
    // On a scaled screen the logical 640 x 480 covers more device pixels; without smooth
    // transformation each chart pixel becomes a sharp block instead of a blur.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.fillRect(rect(), palette().window());
    painter.drawImage(QRectF(0, 0, picture_.width(), picture_.height()), picture_);
}

}  // namespace bio
