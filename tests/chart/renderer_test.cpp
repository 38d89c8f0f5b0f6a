#include "chart/chart_renderer.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <set>
#include <vector>

#include "chart/assets/chart_template.h"
#include "chart/chart_colors.h"
#include "chart/chart_geometry.h"
#include "tests/support/image_checks.h"
#include "tests/support/published_values.h"
#include "tests/support/render_helpers.h"

namespace {

using bio::test::ColorsIn;
using bio::test::Pixel;
using bio::test::Render;
using bio::test::ShowsText;

using bio::kBlack;
using bio::kMaroon;
using bio::kWhite;
constexpr QRgb kBlue = bio::kCurveBlue;
constexpr QRgb kGreen = bio::kCurveGreen;
constexpr QRgb kRed = bio::kCurveRed;

// Table row r (1..3) shows `cells` from day `firstDay` on, each in its day's cell.
void ExpectTableCells(const QImage& image, int row, QRgb color, int firstDay,
                      const QStringList& cells) {
    for (int i = 0; i < cells.size(); ++i) {
        const int day = firstDay + i;
        EXPECT_TRUE(ShowsText(image, bio::ValueCellX(day), bio::ValueRowTop(row), cells[i], color))
            << "row " << row << " day " << day << " expected '" << cells[i].toStdString() << "'";
    }
}

// A published row of values 0..9 from day 1 on: each digit is written after a space.
void ExpectTableRow(const QImage& image, int row, QRgb color, const std::vector<int>& digits) {
    QStringList cells;
    for (const int digit : digits) {
        ASSERT_TRUE(digit >= 0 && digit <= 9);
        cells << QStringLiteral(" ") + QChar(u'0' + digit);
    }
    ExpectTableCells(image, row, color, 1, cells);
}

TEST(ValueText, IsTwoCharactersWithTheSignOrASpace) {
    EXPECT_EQ(bio::ValueText(0), QStringLiteral(" 0"));
    EXPECT_EQ(bio::ValueText(9), QStringLiteral(" 9"));
    EXPECT_EQ(bio::ValueText(-1), QStringLiteral("-1"));
    EXPECT_EQ(bio::ValueText(-9), QStringLiteral("-9"));
}

TEST(RenderChart, BirthOnTheFirstDayOfTheMonth) {
    const auto chart = Render({"1", "3", "2000", "Ab", "", "3", "2000"});
    ASSERT_TRUE(chart.state.InputValid);
    EXPECT_EQ(chart.state.DayNumber, 0);
    ExpectTableRow(chart.image, 1, kBlue, bio::test::kBirthMonthValues[0]);
    ExpectTableRow(chart.image, 2, kGreen, bio::test::kBirthMonthValues[1]);
    ExpectTableRow(chart.image, 3, kRed, bio::test::kBirthMonthValues[2]);
    // The intellectual curve is drawn last, so its points are its own colour.
    const std::vector<int>& red = bio::test::kBirthMonthPoints[2];
    for (int day = 0; day <= 8; ++day) {
        EXPECT_EQ(Pixel(chart.image, bio::DayX(day), red[static_cast<std::size_t>(day)]), kRed)
            << "day " << day;
    }
}

TEST(RenderChart, PhasesZeroThreeAndFive) {
    const auto chart = Render({"15", "6", "1980", "Ab", "", "3", "2000"});
    ASSERT_TRUE(chart.state.InputValid);
    EXPECT_EQ(chart.state.DayNumber, bio::test::kDay7199);
    EXPECT_EQ(chart.state.PhasePhysical, 0);
    EXPECT_EQ(chart.state.PhaseEmotional, 3);
    EXPECT_EQ(chart.state.PhaseIntellectual, 5);
    ExpectTableRow(chart.image, 2, kGreen, bio::test::kPhase3EmotionalValues);
    ExpectTableRow(chart.image, 3, kRed, bio::test::kPhase5IntellectualValues);
    // Physical phase 0 falls below zero from day 13 on; the minus sign takes the space.
    ExpectTableCells(chart.image, 1, kBlue, 12, {" 1", "-2", "-4", "-6", "-8", "-9", "-9"});
    // Emotional position 14 lies on the falling crossing (day 12 here).
    ExpectTableCells(chart.image, 2, kGreen, 12, {"-1", "-3"});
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
    state.CurveLeft = bio::kCurveLeft;
    state.ColumnStep = bio::kColumnStep;
    state.CurveMidY = bio::kCurveMidY;
    state.CurveUnit = bio::kCurveUnit;
    QImage drawn = bio::test::BlankImage();
    bio::ChartCanvas drawnCanvas(drawn);
    bio::DrawCurve(state, drawnCanvas, c.phase, c.period, c.color);
    EXPECT_EQ(drawnCanvas.PenColor(), c.color);

    QImage expected = bio::test::BlankImage();
    bio::ChartCanvas canvas(expected);
    canvas.SetPenColor(c.color);
    canvas.MoveTo(bio::DayX(0), c.points[0]);
    for (std::size_t day = 1; day < c.points.size(); ++day) {
        canvas.LineTo(bio::DayX(static_cast<int>(day)), c.points[day]);
    }
    EXPECT_EQ(drawn, expected);
    const int lastX = bio::DayX(state.DaysInMonth);
    EXPECT_EQ(Pixel(drawn, lastX, c.points.back()), kWhite) << "the last point is not painted";
    EXPECT_EQ(Pixel(drawn, bio::DayX(0), c.points.front()), c.color)
        << "day 0 on the value axis is";
}

INSTANTIATE_TEST_SUITE_P(
    PublishedPoints, CurvePolylines,
    testing::Values(CurveCase{0, 23, kBlue, bio::test::kBirthMonthPoints[0]},
                    CurveCase{0, 28, kGreen, bio::test::kBirthMonthPoints[1]},
                    CurveCase{0, 33, kRed, bio::test::kBirthMonthPoints[2]},
                    // Day 0 of phase 3 is position 2, the birth month's day 3.
                    CurveCase{3, 28, kGreen, [] {
                                  std::vector<int> points{bio::test::kBirthMonthPoints[1][3]};
                                  const auto& days = bio::test::kPhase3EmotionalPoints;
                                  points.insert(points.end(), days.begin(), days.end());
                                  return points;
                              }()}));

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
    bio::RenderChart(chart.state, image,
                     {QStringLiteral("Ab"), QString(), QDate(2024, 6, 1), QLocale::c()});
    EXPECT_EQ(chart.state.MonthName, "maj");
    EXPECT_TRUE(ShowsText(image, 104, 62, QStringLiteral("maj 2000"), kMaroon));
}

}  // namespace
