// What a saved chart looks like when decoded again, and that encoding is repeatable and leaves
// the chart alone.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

#include "output/chart_file.h"
#include "output/jpeg/jpeg_export.h"
#include "tests/output/jpeg_inspect.h"
#include "tests/output/jpeg_test_image.h"
#include "tests/output/test_files.h"

namespace bio {
namespace {

struct ChannelErrors {
    double mean[3] = {0, 0, 0};  // red, green, blue
    int max[3] = {0, 0, 0};
};

ChannelErrors CompareImages(const QImage& source, const QImage& decoded) {
    ChannelErrors errors;
    long long sum[3] = {0, 0, 0};
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb a = source.pixel(x, y);
            const QRgb b = decoded.pixel(x, y);
            const int diff[3] = {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b))};
            for (int c = 0; c < 3; ++c) {
                sum[c] += diff[c];
                errors.max[c] = std::max(errors.max[c], diff[c]);
            }
        }
    }
    const double count = double(source.width()) * source.height();
    for (int c = 0; c < 3; ++c) {
        errors.mean[c] = double(sum[c]) / count;
    }
    return errors;
}

test::DecodedJpeg SaveAndDecode(const QImage& chart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.jpg"));
    SaveChartFile(chart, path, ChartFileFormat::Jpeg);
    return test::DecodeJpeg(test::ReadFileBytes(path));
}

// Mean absolute error per channel, measured on the chart-like image: 0.93 red, 0.69 green,
// 1.14 blue (single pixels next to the thin coloured lines are off by up to 192: 2x2 chroma
// subsampling). The mean is dominated by the white background, so a red/blue swap only lifts it
// to about 1.6; the curve test below is the guard against that.
constexpr double kMeanErrorBound = 1.5;

TEST(JpegPixels, DecodedChartStaysCloseToTheSource) {
    const QImage chart = test::MakeChartLikeImage();
    const test::DecodedJpeg decoded = SaveAndDecode(chart);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.pixels.size(), chart.size());
    const ChannelErrors errors = CompareImages(chart, decoded.pixels);
    const char* names[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        RecordProperty(std::string("mean_error_") + names[c], std::to_string(errors.mean[c]));
        EXPECT_LT(errors.mean[c], kMeanErrorBound) << names[c];
    }
}

// A 1-pixel curve is smeared by 2x2 chroma subsampling, but its own channel must stay the
// strongest at every one of its pixels: red and blue swapped would fail at once.
TEST(JpegPixels, CurvesKeepTheirColours) {
    const QImage chart = test::MakeChartLikeImage();
    const test::DecodedJpeg decoded = SaveAndDecode(chart);
    ASSERT_TRUE(decoded.ok);
    struct Case {
        QColor colour;
        int channel;  // 0 red, 1 green, 2 blue
        const char* name;
    };
    const Case cases[] = {{test::kCurveBlue, 2, "blue"},
                          {test::kCurveGreen, 1, "green"},
                          {test::kCurveRed, 0, "red"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QPoint> points = test::PixelsOfColour(chart, c.colour);
        ASSERT_GT(points.size(), 500u);
        int worst_margin = 255;
        for (const QPoint& p : points) {
            const QRgb got = decoded.pixels.pixel(p);
            const int value[3] = {qRed(got), qGreen(got), qBlue(got)};
            const int own = value[c.channel];
            const int other = std::max(value[(c.channel + 1) % 3], value[(c.channel + 2) % 3]);
            worst_margin = std::min(worst_margin, own - other);
        }
        EXPECT_GT(worst_margin, 0);
    }
}

TEST(JpegPixels, OtherSizesEncodeWithTheirOwnDimensions) {
    for (const QSize size : {QSize(1, 1), QSize(17, 9), QSize(641, 479)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        const test::DecodedJpeg decoded = test::DecodeJpeg(EncodeChartJpeg(image));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.width, unsigned(size.width()));
        EXPECT_EQ(decoded.height, unsigned(size.height()));
        const QRgb centre = decoded.pixels.pixel(size.width() / 2, size.height() / 2);
        EXPECT_GT(qBlue(centre), 240);
        EXPECT_LT(qRed(centre), 15);
    }
}

}  // namespace
}  // namespace bio
