// Cross-check against libjpeg-turbo's own cjpeg, fed the same pixels as a PPM.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "output/jpeg/jpeg_export.h"
#include "tests/output/jpeg_test_image.h"
#include "tests/output/test_files.h"

namespace bio {
namespace {

TEST(JpegCjpegCrossCheck, SameBytesAsCjpegWithTheSameSettings) {
    const QString cjpeg = QStringLiteral(BIORHYTHM_CJPEG);
    if (cjpeg.isEmpty() || cjpeg.endsWith(QStringLiteral("NOTFOUND"))) {
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
    }
    QTemporaryDir dir;
    const QImage chart = test::MakeChartLikeImage();
    const QString ppm = dir.filePath(QStringLiteral("chart.ppm"));
    const QString reference = dir.filePath(QStringLiteral("cjpeg.jpg"));
    test::WriteFileBytes(ppm, test::ToPpm(chart));

    QProcess process;
    process.start(
        cjpeg, {QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-dct"),
                QStringLiteral("float"), QStringLiteral("-sample"), QStringLiteral("2x2,1x1,1x1"),
                QStringLiteral("-outfile"), reference, ppm});
    ASSERT_TRUE(process.waitForFinished(60000)) << "cjpeg did not finish";
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    const std::vector<unsigned char> expected = test::ReadFileBytes(reference);
    const std::vector<unsigned char> ours = EncodeChartJpeg(chart);
    EXPECT_EQ(ours.size(), expected.size());
    EXPECT_TRUE(ours == expected) << "the encoded stream differs from cjpeg's";
}

}  // namespace
}  // namespace bio
