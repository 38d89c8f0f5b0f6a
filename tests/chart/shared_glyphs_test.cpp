#include "chart/shared_glyphs.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "chart/assets/chart_template.h"
#include "chart/chart_canvas.h"
#include "tests/support/render_helpers.h"

namespace {

// The window font's shapes, counting the characters asked of it.
class CountingGlyphs final : public bio::GlyphSource {
  public:
    const bio::GlyphMask& Of(QStringView character) override {
        ++asked;
        return bio::ChartCanvas::WindowGlyphs(bio::GlyphCache::OfThisThread()).Of(character);
    }
    int asked = 0;
};

struct TableCase {
    const char* label;
    bio::EntryTexts fields;
    QLocale locale;
};

// The chart of `fields` drawn with the shapes of `table` alone; `fallback` counts what it lacks.
QImage DrawnWithTable(const TableCase& c, const bio::GlyphTable& table, CountingGlyphs& fallback) {
    bio::CalcState state;
    bio::test::SilentReporter reporter;
    EXPECT_TRUE(bio::ReadRequest(c.fields, state, reporter));
    QImage image = bio::FreshChartImage();
    bio::TableGlyphs glyphs(table, fallback);
    bio::RenderChart(state, image,
                     {QString::fromStdString(c.fields.I_Meno),
                      QString::fromStdString(c.fields.I_Rodne), QDate(2024, 6, 1), c.locale},
                     glyphs);
    return image;
}

QString CommonOf(const QLocale& locale) {
    return locale.toString(QDate(2024, 6, 1), QLocale::ShortFormat);
}

class BatchGlyphs : public testing::TestWithParam<TableCase> {};

// A batch's drawers take every shape from the table the reading thread made for their row: the
// chart is the one drawn with the thread's own glyphs, and no character is missing from it (a
// missing one would load the fonts on the drawer after all).
TEST_P(BatchGlyphs, CoverEveryCharacterAChartDraws) {
    const TableCase& c = GetParam();
    bio::SharedGlyphs shared(CommonOf(c.locale));
    const auto table = shared.For(
        {QString::fromStdString(c.fields.I_Meno), QString::fromStdString(c.fields.I_Rodne)});
    CountingGlyphs fallback;
    const QImage got = DrawnWithTable(c, *table, fallback);
    EXPECT_EQ(fallback.asked, 0);
    EXPECT_EQ(got, bio::test::Render(c.fields, QDate(2024, 6, 1), c.locale).image);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BatchGlyphs,
    testing::Values(
        TableCase{"ascii", {"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"}, QLocale::c()},
        TableCase{"every_month", {"29", "2", "1996", "Zz", "", "99", "1996"}, QLocale::c()},
        TableCase{"born_after_today", {"1", "1", "2100", "Qq", "", "2", "2100"}, QLocale::c()},
        TableCase{"diacritics",
                  {"7", "7", "2007", "\xc5\xbdofia \xc4\x8eur\xc4\x8dov\xc3\xa1", "\xc3\x9f", "1",
                   "2008"},
                  QLocale(QLocale::Slovak)},
        TableCase{"fallback_faces",
                  {"1", "3", "2000", "\xe6\xbc\xa2\xce\xa9 \xf0\x9f\x98\x80", "\xf0\xa0\x80\x80",
                   "3", "2000"},
                  QLocale(QLocale::German)},
        TableCase{"arabic_date",
                  {"1", "3", "2000", "Ab", "", "3", "2000"},
                  QLocale(QLocale::Arabic, QLocale::Egypt)}),
    [](const testing::TestParamInfo<TableCase>& row) { return row.param.label; });

// The reading thread's set drops characters it has not seen lately, but a row's table keeps the
// shapes it was made with until the row is drawn.
TEST(BatchGlyphs, KeepTheirShapesAfterTheSharedSetDropsThem) {
    const TableCase c{"", {"1", "3", "2000", "\xe6\xbc\xa2", "", "3", "2000"}, QLocale::c()};
    bio::SharedGlyphs shared(CommonOf(c.locale));
    const auto table = shared.For({QString::fromUtf8(c.fields.I_Meno.c_str())});
    for (char32_t code = 0x4e00; code < 0x4e00 + 2 * bio::GlyphMasks::kCapacity; ++code) {
        shared.For({QString::fromUcs4(&code, 1)});
    }
    CountingGlyphs fallback;
    EXPECT_EQ(DrawnWithTable(c, *table, fallback), bio::test::Render(c.fields).image);
    EXPECT_EQ(fallback.asked, 0);
}

}  // namespace
