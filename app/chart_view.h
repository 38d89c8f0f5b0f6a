#pragma once

#include <QImage>
#include <QWidget>

namespace bio {

// An image control: shows its picture unscaled from its top-left corner, one image pixel to one
// logical pixel, never smoothed.
class ChartView final : public QWidget {
  public:
    explicit ChartView(QWidget* parent);

    QImage& Picture() { return picture_; }
    const QImage& Picture() const { return picture_; }
    // Replaces the picture and repaints.
    void SetPicture(QImage picture);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};

}  // namespace bio
