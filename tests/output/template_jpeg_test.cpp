// A JPEG file made from the template's blocks is the direct encode's file, byte for byte, and
// cjpeg's: for real charts drawn one after another on one raster as a batch draws them, for
// hand-made drawn records, and where the check at first use sends every chart the direct way.
#include "output/jpeg/template_jpeg.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "chart/assets/chart_template.h"
#include "chart/chart_renderer.h"
#include "core/calc_state.h"
#include "output/jpeg/jpeg_export.h"
#include "tests/output/test_files.h"
#include "tests/support/render_helpers.h"

namespace bio {
namespace {

// libjpeg-turbo's C quantiser rounds halves up, its SIMD one to even: without SIMD the template
// route cannot match, and the check at first use must find that.
bool SimdTurnedOff() {
    const char* value = std::getenv("JSIMD_FORCENONE");
    return value != nullptr && std::string(value) == "1";
}

struct ChartCase {
    const char* what;
    EntryTexts fields;
    QDate today;
};

// A raster reused from chart to chart with the drawn record, as a batch's drawing thread does.
class ReusedRaster {
  public:
    // Draws the request's charts (all twelve for period month 99) and hands each to `check`.
    template <typename Check>
    void DrawAll(const ChartCase& c, Check&& check) {
        CalcState state;
        test::SilentReporter reporter;
        ASSERT_TRUE(ReadRequest(c.fields, state, reporter)) << c.what;
        const bool allMonths = state.PeriodMonth == AllMonthsCode;
        for (int month = allMonths ? 1 : state.PeriodMonth;
             month <= (allMonths ? 12 : state.PeriodMonth); ++month) {
            CalcState drawn = state;
            drawn.PeriodMonth = month;
            ResetToTemplate(raster_, drawn_);
            RenderChart(drawn, raster_,
                        {QString::fromStdString(c.fields.I_Meno),
                         QString::fromStdString(c.fields.I_Rodne), c.today, QLocale::c()},
                        ChartCanvas::WindowGlyphs(GlyphCache::OfThisThread()), &drawn_);
            check(raster_, drawn_, month);
        }
    }

  private:
    QImage raster_;
    std::vector<QRect> drawn_;
};

const ChartCase kCharts[] = {
    {"plain names", {"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"}, QDate(2024, 6, 1)},
    {"Slovak", {"20", "1", "1984", "Mária Kováčová", "Horváthová", "2", "1984"}, QDate(2024, 6, 1)},
    {"Cyrillic and Greek",
     {"1", "5", "1970", "Иван Петров", "Παπαδοπούλου", "7", "1999"},
     QDate(2024, 6, 1)},
    {"CJK, Arabic and emoji",
     {"9", "9", "1999", "山田太郎 محمد", "😀 שלום", "12", "2025"},
     QDate(2024, 6, 1)},
    {"period 99 of a leap year",
     {"1", "1", "2000", "Leap Year", "", "99", "2024"},
     QDate(2024, 6, 1)},
    {"negative day count", {"1", "1", "2000", "Not Born", "Yet", "1", "2000"}, QDate(1999, 12, 20)},
    {"empty name and maiden", {"31", "12", "1900", "", "", "2", "1900"}, QDate(2024, 6, 1)},
    {"name cut at the right edge",
     {"29", "2", "1996", std::string(200, 'W'), "M", "11", "2023"},
     QDate(2024, 6, 1)},
};

TEST(TemplateJpeg, CheckAtFirstUseTakesTheTemplateRouteOnlyWithTheSimdRounding) {
    EXPECT_EQ(ChartJpegRouteInUse(),
              SimdTurnedOff() ? ChartJpegRoute::kDirectEncode : ChartJpegRoute::kTemplateBlocks);
}

TEST(TemplateJpeg, RealChartsOnOneRasterAreTheDirectEncodesBytes) {
    ReusedRaster raster;
    int charts = 0;
    for (const ChartCase& c : kCharts) {
        raster.DrawAll(c, [&](const QImage& chart, const std::vector<QRect>& drawn, int month) {
            const std::vector<unsigned char> direct = EncodeChartJpeg(chart);
            EXPECT_TRUE(EncodeDrawnChartJpeg(chart, drawn) == direct) << c.what << " " << month;
            if (!SimdTurnedOff()) {
                EXPECT_TRUE(EncodeOverTemplateUnchecked(chart, drawn) == direct)
                    << c.what << " " << month;
            }
            ++charts;
        });
    }
    EXPECT_EQ(charts, 7 + 12);
}

TEST(TemplateJpeg, WithoutSimdTheUncheckedRouteDiffersSoTheCheckMatters) {
    if (!SimdTurnedOff()) {
        GTEST_SKIP() << "runs with JSIMD_FORCENONE=1";
    }
    ReusedRaster raster;
    int differing = 0;
    raster.DrawAll(kCharts[4], [&](const QImage& chart, const std::vector<QRect>& drawn, int) {
        differing += EncodeOverTemplateUnchecked(chart, drawn) != EncodeChartJpeg(chart) ? 1 : 0;
    });
    EXPECT_GT(differing, 0);
}

TEST(TemplateJpeg, TheTemplateItselfAndAFullyDrawnRecord) {
    const QImage plain = FreshChartImage();
    const std::vector<unsigned char> direct = EncodeChartJpeg(plain);
    EXPECT_TRUE(EncodeDrawnChartJpeg(plain, {}) == direct);
    // Every MCU computed anew, none of the template's kept.
    EXPECT_TRUE(EncodeDrawnChartJpeg(plain, {plain.rect()}) == direct);
    QImage inverted = plain.copy();
    inverted.invertPixels();
    EXPECT_TRUE(EncodeDrawnChartJpeg(inverted, {QRect(-50, -50, 2000, 2000)}) ==
                EncodeChartJpeg(inverted));
}

// The MCU of the template with the most different pixels: its luminance blocks are far from
// flat, and their DC values differ from their neighbours'.
QPoint BusiestTemplateMcu(const QImage& plain) {
    QPoint busiest;
    int most = -1;
    for (int y = 0; y + 16 <= plain.height(); y += 16) {
        for (int x = 0; x + 16 <= plain.width(); x += 16) {
            std::set<QRgb> seen;
            for (int row = y; row < y + 16; ++row) {
                for (int col = x; col < x + 16; ++col) {
                    seen.insert(plain.pixel(col, row));
                }
            }
            if (static_cast<int>(seen.size()) > most) {
                most = static_cast<int>(seen.size());
                busiest = QPoint(x, y);
            }
        }
    }
    return busiest;
}

// An MCU drawn on keeps the template's pixels in some of its luminance blocks: those keep the
// template's coded coefficients, and their DC differences start from whatever came before. Every
// choice of changed blocks, in the busiest MCU alone and with the MCU before it changed too.
TEST(TemplateJpeg, McusWithSomeLuminanceBlocksAsTheTemplateHad) {
    const QImage plain = FreshChartImage();
    const QPoint mcu = BusiestTemplateMcu(plain);
    ASSERT_GE(mcu.x(), 16);
    for (const bool previousToo : {false, true}) {
        for (int changed = 1; changed < 16; ++changed) {
            QImage chart = plain.copy();
            std::vector<QRect> drawn{QRect(mcu, QSize(16, 16))};
            for (int block = 0; block < 4; ++block) {
                if ((changed >> block & 1) != 0) {
                    // One pixel is enough to make a block another.
                    chart.setPixel(mcu + QPoint(8 * (block % 2) + 3, 8 * (block / 2) + 5),
                                   qRgb(200, 30, 90));
                }
            }
            if (previousToo) {
                for (int row = 0; row < 16; ++row) {
                    for (int col = 0; col < 16; ++col) {
                        chart.setPixel(mcu + QPoint(col - 16, row), qRgb(0, 0, 128));
                    }
                }
                drawn.push_back(QRect(mcu - QPoint(16, 0), QSize(16, 16)));
            }
            EXPECT_TRUE(EncodeOverTemplateUnchecked(chart, drawn) == EncodeChartJpeg(chart))
                << "changed blocks " << changed << (previousToo ? " after a changed MCU" : "");
        }
    }
}

TEST(TemplateJpeg, ImagesNotShapedAsTheTemplateAreEncodedDirectly) {
    const QImage plain = FreshChartImage();
    for (const QImage& other : {plain.convertToFormat(QImage::Format_ARGB32),
                                plain.copy(0, 0, 320, 240), plain.copy(0, 0, 633, 479)}) {
        EXPECT_TRUE(EncodeDrawnChartJpeg(other, {}) == EncodeChartJpeg(other));
        EXPECT_THROW(EncodeOverTemplateUnchecked(other, {}), std::invalid_argument);
    }
}

TEST(TemplateJpeg, DirtyMcusAreEveryMcuAnAreaTouchesClippedToTheImage) {
    EXPECT_EQ(DirtyMcusOf({}, 64, 32), std::vector<int>{});
    // 16..16 touches column 1 alone; 15..16 columns 0 and 1; rows likewise.
    EXPECT_EQ(DirtyMcusOf({QRect(16, 0, 1, 1)}, 64, 32), std::vector<int>{1});
    EXPECT_EQ(DirtyMcusOf({QRect(15, 15, 2, 2)}, 64, 32), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_EQ(DirtyMcusOf({QRect(60, 30, 100, 100), QRect(-5, -5, 6, 6)}, 64, 32),
              (std::vector<int>{0, 7}));
    EXPECT_EQ(DirtyMcusOf({QRect(70, 0, 5, 5), QRect(3, 3, 0, 4)}, 64, 32), std::vector<int>{});
    // Overlapping areas give each MCU once, in row order.
    EXPECT_EQ(DirtyMcusOf({QRect(40, 20, 20, 4), QRect(0, 16, 40, 1)}, 64, 32),
              (std::vector<int>{4, 5, 6, 7}));
}

TEST(TemplateJpeg, RealChartsAreCjpegsFiles) {
    const QString cjpeg = QStringLiteral(BIORHYTHM_CJPEG);
    if (cjpeg.isEmpty() || cjpeg.endsWith(QStringLiteral("NOTFOUND"))) {
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
    }
    QTemporaryDir dir;
    ReusedRaster raster;
    for (const ChartCase& c : kCharts) {
        raster.DrawAll(c, [&](const QImage& chart, const std::vector<QRect>& drawn, int month) {
            if (month > 3 && c.fields.Obdobie1 == "99") {
                return;  // three months of the year are enough here
            }
            const QString ppm = dir.filePath(QStringLiteral("chart.ppm"));
            const QString reference = dir.filePath(QStringLiteral("cjpeg.jpg"));
            test::WriteFileBytes(ppm, test::ToPpm(chart));
            QProcess process;
            process.start(cjpeg, {"-quality", "90", "-dct", "float", "-sample", "2x2,1x1,1x1",
                                  "-outfile", reference, ppm});
            ASSERT_TRUE(process.waitForFinished(60000));
            ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            EXPECT_TRUE(EncodeDrawnChartJpeg(chart, drawn) == test::ReadFileBytes(reference))
                << c.what << " " << month;
        });
    }
}

}  // namespace
}  // namespace bio
