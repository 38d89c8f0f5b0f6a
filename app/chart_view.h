#pragma once

#include <QAccessible>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace bio {

// An image control: shows its picture unscaled from its top-left corner, one image pixel to one
// logical pixel, never smoothed. Screen readers get its text alternative instead of the pixels.
class ChartView final : public QWidget {
  public:
    explicit ChartView(QWidget* parent);

    QImage& Picture();
    const QImage& Picture() const;
    // Replaces the picture and repaints.
    void SetPicture(QImage picture);
    // Replaces the picture with what `make` returns, made the first time the picture is asked
    // for or painted: the views are hidden at start, and drawing the chart background is work
    // the first screen does not need.
    void SetPictureLater(QImage (*make)());

    // What the picture shows, in words: a short name, the full description and the same
    // description line by line (the header's sentences, then one for each day). Setting it
    // announces the change to screen readers, even when the words are the same, since each call
    // stands for a picture drawn anew.
    void SetTextAlternative(const QString& name, const QString& description,
                            const QStringList& lines = {});
    const QString& TextName() const { return textName_; }
    const QString& TextDescription() const { return textDescription_; }
    const QStringList& TextLines() const { return textLines_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void MakePendingPicture() const;
    // Sends `type` to screen readers for each of the lines `first` to `end` (exclusive).
    void AnnounceLines(QAccessible::Event type, int first, int end) const;
    // Tells screen readers of the lines set since they last heard of them.
    void AnnouncePendingLines();

    mutable QImage picture_;
    mutable QImage (*pending_)() = nullptr;
    QString textName_;
    QString textDescription_;
    QStringList textLines_;
    // How many lines screen readers have been told of, and whether telling them of the rest
    // waits in the event queue.
    int announcedLines_ = 0;
    bool linesPending_ = false;
};

}  // namespace bio
