// The window icon is built only once the window is up, exactly once, and then is the window's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QPaintEvent>
#include <QPixmap>
#include <QWidget>

#include "app/deferred_icon.h"

namespace {

int made = 0;

QIcon RedIcon() {
    ++made;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

class DeferredIconTest : public ::testing::Test {
  protected:
    void SetUp() override {
        made = 0;
        new bio::DeferredWindowIcon(window, &RedIcon);
    }

    void Send(QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(&window, &event);
    }

    void Paint() {
        QPaintEvent event(QRect(0, 0, 10, 10));
        QApplication::sendEvent(&window, &event);
    }

    static bool IsRed(const QIcon& icon) {
        return !icon.isNull() && icon.pixmap(16, 16).toImage().pixel(8, 8) == qRgb(255, 0, 0);
    }

    QWidget window;
};

TEST_F(DeferredIconTest, NothingIsBuiltBeforeTheWindowIsUp) {
    QApplication::processEvents();
    Send(QEvent::Show);
    Send(QEvent::Polish);
    QApplication::processEvents();
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(IsRed(window.windowIcon()));
}

TEST_F(DeferredIconTest, ActivationSetsItAtOnce) {
    Send(QEvent::WindowActivate);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(IsRed(window.windowIcon()));
}

TEST_F(DeferredIconTest, FirstPaintSetsItOnceThePaintIsDone) {
    Paint();
    EXPECT_EQ(made, 0);  // the paint itself goes first
    QApplication::processEvents();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(IsRed(window.windowIcon()));
}

TEST_F(DeferredIconTest, IsBuiltOnlyOnce) {
    Paint();
    Paint();
    Send(QEvent::WindowActivate);
    QApplication::processEvents();
    Paint();
    Send(QEvent::WindowActivate);
    QApplication::processEvents();
    EXPECT_EQ(made, 1);
}

TEST_F(DeferredIconTest, IconSetByTheProgramLaterStays) {
    Send(QEvent::WindowActivate);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    window.setWindowIcon(QIcon(blue));
    Paint();
    QApplication::processEvents();
    EXPECT_EQ(window.windowIcon().pixmap(16, 16).toImage().pixel(8, 8), qRgb(0, 0, 255));
}

}  // namespace
