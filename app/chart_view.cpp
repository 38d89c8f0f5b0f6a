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
    const auto after = static_cast<int>(lines.size());
    // Lines a shorter chart no longer has go before they are invalid, while a screen reader can
    // still find them in its tree.
    if (announcedLines_ > after) {
        AnnounceLines(QAccessible::ObjectDestroyed, after, announcedLines_);
        announcedLines_ = after;
    }
    textName_ = name;
    textDescription_ = description;
    textLines_ = lines;
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent descriptionChanged(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&descriptionChanged);
    // The lines are told once the handler that drew the chart has ended, after the focus it
    // gave: a screen reader takes events in order, and a chart's worth of new lines ahead of the
    // focus kept the chart's name waiting.
    if (!linesPending_) {
        linesPending_ = true;
        QMetaObject::invokeMethod(this, &ChartView::AnnouncePendingLines, Qt::QueuedConnection);
    }
}

void ChartView::AnnouncePendingLines() {
    linesPending_ = false;
    const auto now = static_cast<int>(textLines_.size());
    const int kept = std::min(announcedLines_, now);
    AnnounceLines(QAccessible::NameChanged, 0, kept);
    AnnounceLines(QAccessible::ObjectCreated, kept, now);
    announcedLines_ = now;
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
