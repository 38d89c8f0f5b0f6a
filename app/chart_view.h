#pragma once

#include <QImage>
#include <QWidget>

namespace bio {

// An image control: shows its picture unscaled from its top-left corner, one image pixel to one
// logical pixel, never smoothed.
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

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void MakePendingPicture() const;

    mutable QImage picture_;
    mutable QImage (*pending_)() = nullptr;
};

}  // namespace bio
