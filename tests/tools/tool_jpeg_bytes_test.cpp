// The tool's JPEG files are the bytes libjpeg-turbo's cjpeg makes from the same pixels as RGB
// samples, for real charts: reference requests, every month of a leap year and of a common year.
// Whatever route the pixels take into the encoder, the files must not change.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>

#include "tests/tools/tool_run.h"

namespace {

using bio::test::RunTool;
using bio::test::ToolRun;

class JpegBytes : public bio::test::ToolTest {
  protected:
    // cjpeg's file of the pixels of the PNG `png`, with the tool's settings.
    QByteArray Cjpeg(const QString& png) const {
        const QString ppm = Path(QStringLiteral("pixels.ppm"));
        const QString jpeg = Path(QStringLiteral("cjpeg.jpg"));
        const QImage pixels = QImage(png).convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(pixels.isNull()) << png.toStdString();
        EXPECT_TRUE(pixels.save(ppm, "PPM"));
        QProcess process;
        process.start(
            QStringLiteral(BIORHYTHM_CJPEG),
            {"-quality", "90", "-dct", "float", "-sample", "2x2,1x1,1x1", "-outfile", jpeg, ppm});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return Read(QStringLiteral("cjpeg.jpg"));
    }
};

TEST_F(JpegBytes, EveryChartIsCjpegsFileOfItsPixels) {
    const QString cjpeg = QStringLiteral(BIORHYTHM_CJPEG);
    if (cjpeg.isEmpty() || cjpeg.endsWith(QStringLiteral("NOTFOUND"))) {
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
    }
    QFile csv(Path("in.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(
        "day,month,year,name,maiden,period_month,period_year\n"
        "15,6,1980,Ab Cd,Ef,3,2000\n"
        "10,2,1980,\"Novak, Jan\",,3,1981\n"
        "20,1,1984,Mária Kováčová,Horváthová,2,1984\n"
        "31,2,1980,Zz,,3,1980\n"
        "15,1,1900,Qq,,3,1900\n"
        "1,1,2000,Leap Year,,99,2024\n"
        "29,2,1996,Common Year,,99,2023\n");
    csv.close();
    for (const char* extension : {"png", "jpg"}) {
        const ToolRun run = RunTool({"--batch", Path("in.csv"), "--today", "2024-06-01", "-o",
                                     Path(QStringLiteral("c{n}.%1").arg(extension))});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    }
    const QStringList jpegs = Files().filter(QStringLiteral(".jpg"));
    ASSERT_EQ(jpegs.size(), 5 + 2 * 12);
    for (const QString& name : jpegs) {
        const QString png = name.chopped(4) + QStringLiteral(".png");
        EXPECT_TRUE(Read(name) == Cjpeg(Path(png))) << name.toStdString();
    }
}

// --verbose says which way JPEG files are made; without libjpeg-turbo's SIMD code (the test run
// again with JSIMD_FORCENONE=1) the check sends them the direct way, and the files are still
// those of cjpeg in the same environment.
TEST_F(JpegBytes, VerboseSaysTheRouteTheCheckChose) {
    const QString cjpeg = QStringLiteral(BIORHYTHM_CJPEG);
    if (cjpeg.isEmpty() || cjpeg.endsWith(QStringLiteral("NOTFOUND"))) {
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
    }
    const QByteArray simd = qgetenv("JSIMD_FORCENONE");
    for (const char* extension : {"png", "jpg"}) {
        const ToolRun run =
            RunTool({"--day", "29", "--month", "2", "--year", "1996", "--name", "Zoë Ångström",
                     "--period-month", "2", "--period-year", "2024", "--today", "2024-02-29",
                     "--verbose", "-o", Path(QStringLiteral("v.%1").arg(extension))},
                    {{"LC_ALL", "C.UTF-8"}, {"JSIMD_FORCENONE", QString::fromLatin1(simd)}});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(run.err, simd == "1"
                               ? "biorhythm-render: JPEG files are encoded whole: the template's "
                                 "blocks did not give the direct encode's bytes here\n"
                               : "biorhythm-render: JPEG files after the first are made from the "
                                 "template's blocks (checked against the direct encode)\n");
    }
    EXPECT_TRUE(Read("v.jpg") == Cjpeg(Path("v.png")));
}

}  // namespace
