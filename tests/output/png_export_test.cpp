// The PNG encoder: the bytes Qt's PNG writer gives, pixels kept exactly, failures reported.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <stdexcept>

#include "output/png_export.h"
#include "tests/output/jpeg_test_image.h"
#include "tests/output/print_test_image.h"

namespace bio {
namespace {

QByteArray SavedAsPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

class PngEncoding : public testing::TestWithParam<QImage::Format> {};

// The palette chart and its 32-bit form.
TEST_P(PngEncoding, GivesTheBytesOfQImageSaveAndDecodesToTheSamePixels) {
    const QImage chart = test::PlacementImage(GetParam());
    const std::vector<unsigned char> png = EncodeChartPng(chart);
    const QByteArray saved = SavedAsPng(chart);
    EXPECT_EQ(png, std::vector<unsigned char>(saved.begin(), saved.end()));

    const QImage decoded = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32),
              chart.convertToFormat(QImage::Format_RGB32));
}

INSTANTIATE_TEST_SUITE_P(Formats, PngEncoding,
                         testing::Values(QImage::Format_Indexed8, QImage::Format_RGB32));

TEST(PngEncoding, ChartLikeImageKeepsItsCurveColours) {
    const QImage chart = test::MakeChartLikeImage();
    const std::vector<unsigned char> png = EncodeChartPng(chart);
    const QImage decoded = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
    EXPECT_EQ(test::PixelsOfColour(decoded, test::kCurveBlue),
              test::PixelsOfColour(chart, test::kCurveBlue));
    EXPECT_FALSE(test::PixelsOfColour(decoded, test::kCurveBlue).empty());
}

TEST(PngEncoding, NullImageCannotBeEncoded) {
    EXPECT_THROW(
        {
            try {
                EncodeChartPng(QImage());
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Cannot encode PNG image");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
}  // namespace bio
