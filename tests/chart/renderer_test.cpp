#include "chart_renderer.h"

#include <gtest/gtest.h>

#include <QString>
#include <set>
#include <vector>

#include "chart_template.h"
#include "image_checks.h"
#include "render_helpers.h"

namespace {

using bio::test::ColorsIn;
using bio::test::Pixel;
using bio::test::Render;
using bio::test::ShowsText;

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kMaroon = 0xff800000;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kGreen = 0xff008000;
constexpr QRgb kRed = 0xffff0000;

QString Cell(int value) {
    return value < 0 ? QString::number(value) : QStringLiteral(" ") + QString::number(value);
}

// Table row r (1..3) shows `values` from day 1 on, each in its cell.
void ExpectTableRow(const QImage& image, int row, QRgb color, const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int day = static_cast<int>(i) + 1;
        EXPECT_TRUE(ShowsText(image, 25 + 18 * day, 355 + 20 * row, Cell(values[i]), color))
            << "row " << row << " day " << day << " expected '" << values[i] << "'";
    }
}

TEST(RenderChart, BirthOnTheFirstDayOfTheMonth) {
    const auto chart = Render({"1", "3", "2000", "Ab", "", "3", "2000"});
    ASSERT_TRUE(chart.state.InputValid);
    EXPECT_EQ(chart.state.DayNumber, 0);
    ExpectTableRow(chart.image, 1, kBlue, {0, 2, 4, 6, 7, 8, 8, 8});
    ExpectTableRow(chart.image, 2, kGreen, {0, 2, 3, 5, 7, 8, 8, 9});
    ExpectTableRow(chart.image, 3, kRed, {0, 1, 3, 4, 6, 7, 8, 8});
    // The intellectual curve is drawn last, so its points are its own colour.
    const std::vector<int> red = {233, 216, 199, 183, 167, 154, 143, 134, 129};
    for (int day = 0; day <= 8; ++day) {
        EXPECT_EQ(Pixel(chart.image, 31 + 18 * day, red[day]), kRed) << "day " << day;
    }
}

TEST(RenderChart, PhasesZeroThreeAndFive) {
    const auto chart = Render({"15", "6", "1980", "Ab", "", "3", "2000"});
    ASSERT_TRUE(chart.state.InputValid);
    EXPECT_EQ(chart.state.DayNumber, 7199);
    EXPECT_EQ(chart.state.PhasePhysical, 0);
    EXPECT_EQ(chart.state.PhaseEmotional, 3);
    EXPECT_EQ(chart.state.PhaseIntellectual, 5);
    ExpectTableRow(chart.image, 2, kGreen, {5, 7, 8, 8, 9});
    ExpectTableRow(chart.image, 3, kRed, {7, 8, 8, 8, 8});
}

// DrawCurve lays a polyline through the cycle's points from day 0: the same pixels as lines
// drawn through the published points.
struct CurveCase {
    int phase;
    int period;
    QRgb color;
    std::vector<int> points;  // y of day 0, 1, ...
};

class CurvePolylines : public testing::TestWithParam<CurveCase> {};

TEST_P(CurvePolylines, FollowThePublishedPoints) {
    const CurveCase& c = GetParam();
    bio::CalcState state;
    state.DaysInMonth = static_cast<int>(c.points.size()) - 1;
    state.CurveLeft = 31;
    state.ColumnStep = 18;
    state.CurveMidY = 216;
    state.CurveUnit = 10;
    QImage drawn = bio::test::BlankImage();
    bio::ChartCanvas drawnCanvas(drawn);
    bio::DrawCurve(state, drawnCanvas, c.phase, c.period, c.color);
    EXPECT_EQ(drawnCanvas.PenColor(), c.color);

    QImage expected = bio::test::BlankImage();
    bio::ChartCanvas canvas(expected);
    canvas.SetPenColor(c.color);
    canvas.MoveTo(31, c.points[0]);
    for (std::size_t day = 1; day < c.points.size(); ++day) {
        canvas.LineTo(31 + 18 * static_cast<int>(day), c.points[day]);
    }
    EXPECT_EQ(drawn, expected);
    const int lastX = 31 + 18 * state.DaysInMonth;
    EXPECT_EQ(Pixel(drawn, lastX, c.points.back()), kWhite) << "the last point is not painted";
    EXPECT_EQ(Pixel(drawn, 31, c.points.front()), c.color) << "day 0 on the value axis is";
}

INSTANTIATE_TEST_SUITE_P(
    PublishedPoints, CurvePolylines,
    testing::Values(CurveCase{0, 23, kBlue, {240, 216, 192, 169, 150, 136, 128, 126, 131}},
                    CurveCase{0, 28, kGreen, {236, 216, 196, 177, 160, 146, 135, 128, 126}},
                    CurveCase{0, 33, kRed, {233, 216, 199, 183, 167, 154, 143, 134, 129}},
                    CurveCase{3, 28, kGreen, {177, 160, 146, 135, 128, 126}}));

struct MaskCase {
    const char* month;
    const char* year;
    int days;
};

class EndOfMonthMask : public testing::TestWithParam<MaskCase> {};

TEST_P(EndOfMonthMask, BlanksTheColumnsAfterTheLastDay) {
    const MaskCase& c = GetParam();
    const auto chart = Render({"15", "6", "1980", "Ab", "", c.month, c.year});
    ASSERT_EQ(chart.state.DaysInMonth, c.days);
    const QImage& image = chart.image;
    const QImage& plain = bio::ChartTemplate();
    const int lastLine = 40 + 18 * c.days;
    for (int y = 352; y <= 432; ++y) {
        EXPECT_EQ(Pixel(image, lastLine, y), kBlack) << "the table's right edge, y " << y;
    }
    if (c.days < 31) {
        EXPECT_EQ(ColorsIn(image, QRect(QPoint(lastLine + 1, 350), QPoint(598, 434))),
                  std::set<QRgb>{kWhite});
    }
    // Outside the mask the table keeps the template's lines.
    for (const int y : {349, 435, 436}) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(Pixel(image, x, y), Pixel(plain, x, y)) << x << "," << y;
        }
    }
    for (int y = 340; y < 480; ++y) {
        ASSERT_EQ(Pixel(image, 599, y), kWhite);
    }
    // The day axis keeps its ticks beyond the last day.
    for (int y = 214; y <= 218; ++y) {
        EXPECT_NE(Pixel(image, 589, y), kWhite);
    }
}

INSTANTIATE_TEST_SUITE_P(MonthLengths, EndOfMonthMask,
                         testing::Values(MaskCase{"2", "2001", 28}, MaskCase{"2", "2000", 29},
                                         MaskCase{"2", "2100", 29}, MaskCase{"4", "2000", 30},
                                         MaskCase{"3", "2000", 31}));

struct HeaderCase {
    const char* meno;
    const char* rodne;
    QString nameLine;
};

class NameLines : public testing::TestWithParam<HeaderCase> {};

TEST_P(NameLines, ShowTheNameWithTheMaidenNameInBrackets) {
    const HeaderCase& c = GetParam();
    const auto chart = Render({"15", "6", "1980", c.meno, c.rodne, "3", "2000"});
    ASSERT_TRUE(chart.state.InputValid);
    const QImage& image = chart.image;
    const int width = 7 * static_cast<int>(c.nameLine.size());
    if (width > 0) {
        EXPECT_TRUE(ShowsText(image, 32, 0, c.nameLine, kBlack));
    }
    // Right of the text the band is as in the template.
    const QRect rest(32 + width, 0, 560 - width, 16);
    EXPECT_EQ(image.copy(rest), bio::ChartTemplate().copy(rest));
    EXPECT_EQ(ColorsIn(image, QRect(0, 0, 32, 32)), std::set<QRgb>{kWhite});
}

INSTANTIATE_TEST_SUITE_P(Fields, NameLines,
                         testing::Values(HeaderCase{"Ab Cd", "Ef", QStringLiteral("Ab Cd (Ef)")},
                                         HeaderCase{"Ab Cd", "", QStringLiteral("Ab Cd")},
                                         HeaderCase{"Ab", "   ", QStringLiteral("Ab (   )")},
                                         HeaderCase{"", "Ef", QStringLiteral(" (Ef)")},
                                         HeaderCase{" Ab ", "", QStringLiteral(" Ab ")},
                                         HeaderCase{"", "", QString()}));

TEST(RenderChart, HeaderTextsInTheirPlacesAndColours) {
    const auto chart = Render({"15", "6", "1980", "Ab", "", "3", "2000"});
    EXPECT_TRUE(ShowsText(chart.image, 32, 16, QStringLiteral("nar. 15.6.1980"), kBlack));
    EXPECT_TRUE(ShowsText(chart.image, 104, 62, QStringLiteral("marec 2000"), kMaroon));
    EXPECT_TRUE(ShowsText(chart.image, 158, 38, QStringLiteral("1 Jun 2024"), kMaroon));
    EXPECT_EQ(chart.state.MonthName, "marec");
}

TEST(RenderChart, DateOfProcessingFollowsTheLocalesShortFormat) {
    const auto chart = Render({"15", "6", "1980", "Ab", "", "12", "2000"}, QDate(2024, 6, 1),
                              QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(ShowsText(chart.image, 158, 38, QStringLiteral("01.06.24"), kMaroon));
    EXPECT_TRUE(ShowsText(chart.image, 104, 62, QStringLiteral("december 2000"), kMaroon));
}

struct CountCase {
    const char* day;
    const char* month;
    const char* year;
    QDate today;
    QString text;
};

class DayOfLifeCounts : public testing::TestWithParam<CountCase> {};

TEST_P(DayOfLifeCounts, EndAtColumn439) {
    const CountCase& c = GetParam();
    const auto chart = Render({c.day, c.month, c.year, "Ab", "", "3", "2000"}, c.today);
    const int x = 440 - 7 * static_cast<int>(c.text.size());
    EXPECT_TRUE(ShowsText(chart.image, x, 38, c.text, kMaroon));
    const QRect left(x - 20, 38, 20, 16);
    EXPECT_EQ(chart.image.copy(left), bio::ChartTemplate().copy(left))
        << "nothing more to the left";
}

INSTANTIATE_TEST_SUITE_P(
    Counts, DayOfLifeCounts,
    testing::Values(CountCase{"15", "6", "1980", QDate(2024, 6, 1), QStringLiteral("16057")},
                    CountCase{"1", "1", "2000", QDate(1999, 12, 20), QStringLiteral("-12")},
                    CountCase{"1", "1", "2000", QDate(2000, 1, 1), QStringLiteral("0")},
                    CountCase{"1", "1", "1900", QDate(2024, 6, 1), QStringLiteral("45443")}));

TEST(RenderChart, LongNameRunsOverTheEmblemAndIsCutAtTheEdge) {
    const std::string name(200, 'W');
    const auto chart = Render({"15", "6", "1980", name, "", "3", "2000"});
    ASSERT_TRUE(chart.state.InputValid);
    const QImage text = bio::test::TextBox(QString::fromStdString(name), kBlack);
    EXPECT_EQ(chart.image.copy(32, 0, 608, 16), text.copy(0, 0, 608, 16));
    EXPECT_EQ(ColorsIn(chart.image, QRect(609, 0, 31, 16)), (std::set<QRgb>{kBlack, kWhite}));
    const QRect lowerEmblem(609, 16, 31, 15);
    EXPECT_EQ(chart.image.copy(lowerEmblem), bio::ChartTemplate().copy(lowerEmblem));
}

TEST(RenderChart, SameChartTwiceGivesIdenticalImagesAndLeavesTheTemplate) {
    const QImage plain = bio::ChartTemplate().copy();
    const auto first = Render({"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"});
    const auto second = Render({"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"});
    EXPECT_EQ(first.image, second.image);
    EXPECT_NE(first.image, plain);
    EXPECT_EQ(bio::ChartTemplate(), plain);
}

TEST(RenderChart, MonthOutsideTheTableKeepsThePreviousName) {
    auto chart = Render({"15", "6", "1980", "Ab", "", "5", "2000"});
    ASSERT_EQ(chart.state.MonthName, "maj");
    chart.state.PeriodMonth = 13;
    QImage image = bio::FreshChartImage();
    const bio::FixedClock clock(QDate(2024, 6, 1));
    bio::RenderChart(chart.state, image, {QStringLiteral("Ab"), QString(), &clock, QLocale::c()});
    EXPECT_EQ(chart.state.MonthName, "maj");
    EXPECT_TRUE(ShowsText(image, 104, 62, QStringLiteral("maj 2000"), kMaroon));
}

}  // namespace
