#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace bio {

// An image control: shows its picture unscaled from its top-left corner, one image pixel to one
// logical pixel, never smoothed. Screen readers get its text alternative instead of the pixels.
class ChartView final : public QWidget {
  public:
    explicit ChartView(QWidget* parent);

    QImage& Picture() { return picture_; }
    const QImage& Picture() const { return picture_; }
    // Replaces the picture and repaints.
    void SetPicture(QImage picture);

    // What the picture shows, in words: a short name and the full description. Setting it
    // announces the change to screen readers, even when the words are the same, since each call
    // stands for a picture drawn anew.
    void SetTextAlternative(const QString& name, const QString& description);
    const QString& TextName() const { return textName_; }
    const QString& TextDescription() const { return textDescription_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    QString textName_;
    QString textDescription_;
};

}  // namespace bio
