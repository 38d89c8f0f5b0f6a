// Saving is repeatable, does not touch the chart, and reads any pixel format the same way.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "output/chart_file.h"
#include "output/jpeg/jpeg_export.h"
#include "tests/output/jpeg_test_image.h"
#include "tests/output/test_files.h"

namespace bio {
namespace {

TEST(JpegRepeatability, TwoSavesOfTheSameChartAreByteIdentical) {
    QTemporaryDir dir;
    const QImage chart = test::MakeChartLikeImage();
    const QString first = dir.filePath(QStringLiteral("first.jpg"));
    const QString second = dir.filePath(QStringLiteral("second.jpg"));
    SaveChartFile(chart, first, ChartFileFormat::Jpeg);
    SaveChartFile(chart, second, ChartFileFormat::Jpeg);
    const std::vector<unsigned char> a = test::ReadFileBytes(first);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, test::ReadFileBytes(second));
    EXPECT_EQ(a, EncodeChartJpeg(chart)) << "the file holds exactly the encoder's bytes";
}

TEST(JpegRepeatability, SavingLeavesTheChartUnchanged) {
    QTemporaryDir dir;
    QImage chart = test::MakeChartLikeImage();
    const QImage before = chart.copy();  // deep copy, shares nothing with `chart`
    const uchar* bits = chart.constBits();
    SaveChartFile(chart, dir.filePath(QStringLiteral("chart.jpg")), ChartFileFormat::Jpeg);
    EXPECT_EQ(chart.format(), before.format());
    EXPECT_EQ(chart.constBits(), bits) << "the chart was detached or replaced";
    EXPECT_TRUE(chart == before) << "pixels changed";
}

// The window's chart may be held as 8-bit palette indices; the palette colour is what counts.
TEST(JpegRepeatability, PaletteImageEncodesLikeItsRgbEquivalent) {
    const QImage rgb = test::MakeChartLikeImage();
    const QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);
    ASSERT_TRUE(indexed.convertToFormat(QImage::Format_RGB32) == rgb) << "palette lost colours";
    const QImage indexed_before = indexed.copy();
    EXPECT_EQ(EncodeChartJpeg(indexed), EncodeChartJpeg(rgb));
    EXPECT_TRUE(indexed == indexed_before);
    EXPECT_EQ(EncodeChartJpeg(rgb.convertToFormat(QImage::Format_RGB888)), EncodeChartJpeg(rgb));
    EXPECT_EQ(EncodeChartJpeg(rgb.convertToFormat(QImage::Format_ARGB32)), EncodeChartJpeg(rgb));
}

}  // namespace
}  // namespace bio
