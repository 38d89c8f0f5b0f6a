// A picture set for later is made once, when it is first asked for or painted, and a picture set
// directly replaces it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "app/chart_view.h"

namespace {

int made = 0;

QImage Red() {
    ++made;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

class ChartViewTest : public ::testing::Test {
  protected:
    void SetUp() override { made = 0; }

    // Renders the view through Qt's paint system, as a screen update does.
    void Paint() { view.grab(); }

    bio::ChartView view{nullptr};
};

TEST_F(ChartViewTest, PictureForLaterIsMadeOnFirstAskAndOnlyOnce) {
    view.SetPictureLater(&Red);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(view.Picture().size(), QSize(4, 3));
    EXPECT_EQ(view.Picture().pixel(0, 0), qRgb(255, 0, 0));
    const bio::ChartView& constView = view;
    EXPECT_EQ(constView.Picture().size(), QSize(4, 3));
    EXPECT_EQ(made, 1);
}

TEST_F(ChartViewTest, PaintingMakesThePictureForLater) {
    view.resize(4, 3);
    view.SetPictureLater(&Red);
    Paint();
    EXPECT_EQ(made, 1);
    view.Picture();
    EXPECT_EQ(made, 1);
}

TEST_F(ChartViewTest, DrawingOnThePictureKeepsIt) {
    view.SetPictureLater(&Red);
    view.Picture().setPixel(1, 1, qRgb(0, 0, 255));
    EXPECT_EQ(view.Picture().pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(made, 1);
}

TEST_F(ChartViewTest, PictureSetDirectlyWinsOverOneForLater) {
    view.SetPictureLater(&Red);
    QImage blue(2, 2, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    view.SetPicture(blue);
    EXPECT_EQ(view.Picture(), blue);
    EXPECT_EQ(made, 0);
}

TEST_F(ChartViewTest, LaterPictureReplacesOneSetBefore) {
    QImage blue(2, 2, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    view.SetPicture(blue);
    view.SetPictureLater(&Red);
    EXPECT_EQ(view.Picture().size(), QSize(4, 3));
    EXPECT_EQ(made, 1);
}

}  // namespace
