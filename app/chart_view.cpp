#include "app/chart_view.h"

#include <QAccessible>
#include <QPainter>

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

void ChartView::SetTextAlternative(const QString& name, const QString& description) {
    textName_ = name;
    textDescription_ = description;
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent descriptionChanged(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&descriptionChanged);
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
