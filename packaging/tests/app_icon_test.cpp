// The built-in window icon: every size is in the resources and reads as a picture of that size.
#include <gtest/gtest.h>

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "app/app_icon.h"

namespace {

const int kSizes[] = {16, 32, 48, 64, 128, 256};

QString ResourcePng(int size) {
    return QStringLiteral(":/icons/%1x%1/%2.png")
        .arg(size)
        .arg(QString::fromLatin1(bio::kApplicationId));
}

TEST(AppIcon, IsNotNullAndHasEverySize) {
    const QIcon icon = bio::ApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : kSizes) {
        const QPixmap pixmap = icon.pixmap(size, size);
        ASSERT_FALSE(pixmap.isNull()) << size;
        EXPECT_EQ(pixmap.width(), size);
        EXPECT_EQ(pixmap.height(), size);
    }
}

TEST(AppIcon, ResourcesHoldSvgAndPngs) {
    bio::ApplicationIcon();  // registers the resources
    EXPECT_TRUE(QFile::exists(
        QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(bio::kApplicationId))));
    for (const int size : kSizes) {
        const QImage image(ResourcePng(size));
        ASSERT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(size, size));
    }
}

// The large size shows the design: transparent corners, a white tile, the three curve colours.
TEST(AppIcon, LargeSizeShowsTileAndThreeCurves) {
    bio::ApplicationIcon();
    const QImage image = QImage(ResourcePng(256)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.pixel(128, 30), qRgb(255, 255, 255));
    int blue = 0, green = 0, red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            blue += p == qRgb(0, 0, 255);
            green += p == qRgb(0, 128, 0);
            red += p == qRgb(255, 0, 0);
        }
    }
    EXPECT_GT(blue, 500);
    EXPECT_GT(green, 500);
    EXPECT_GT(red, 500);
}

}  // namespace
