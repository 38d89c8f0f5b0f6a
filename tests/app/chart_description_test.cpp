// The chart in words: its name, the header and the values of every day, as RenderChart drew them.
#include "app/accessibility.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include "chart/assets/chart_template.h"
#include "tests/support/published_values.h"

namespace {

struct Chart {
    int birthDay, birthMonth, birthYear, periodMonth, periodYear;
};

// Draws the chart as the window does, on a fresh template, and describes it.
bio::ChartText Describe(const Chart& c, const bio::RenderInputs& inputs) {
    bio::CalcState state;
    state.BirthDay = c.birthDay;
    state.BirthMonth = c.birthMonth;
    state.BirthYear = c.birthYear;
    state.PeriodMonth = c.periodMonth;
    state.PeriodYear = c.periodYear;
    state.InputValid = true;
    QImage image = bio::FreshChartImage();
    bio::RenderChart(state, image, inputs);
    return bio::DescribeChart(state, inputs);
}

const QDate kToday(2024, 5, 12);

bio::RenderInputs Inputs(const char* meno, const char* rodne, QDate today = kToday,
                         const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates)) {
    return {QLatin1String(meno), QLatin1String(rodne), today, locale};
}

// A value as it is read out: a minus sign in words.
QString Spoken(int value) {
    return value < 0 ? QStringLiteral("minus %1").arg(-value) : QString::number(value);
}

QString DaySentence(int day, int physical, int emotional, int intellectual) {
    return QStringLiteral("Den %1, fyzicky %2, emocionalny %3, intelektualny %4.")
        .arg(day)
        .arg(Spoken(physical), Spoken(emotional), Spoken(intellectual));
}

int DaysDescribed(const QString& description) {
    return static_cast<int>(description.count(QStringLiteral("Den ")));
}

TEST(ChartDescription, GivesTheHeaderAndThePublishedValuesOfTheBirthMonth) {
    const bio::ChartText text = Describe({1, 3, 2000, 3, 2000}, Inputs("Ab Cd", ""));
    EXPECT_EQ(text.name, "Biorytmus osoby Ab Cd na marec 2000");
    QString expected = QStringLiteral(
        "Ab Cd. Datum narodenia 1.3.2000. Datum spracovania 12.5.2024. Mesiac marec 2000. "
        "Pocet prezitych dni 8838.");
    for (std::size_t k = 0; k < bio::test::kBirthMonthValues[0].size(); ++k) {
        expected += QLatin1Char(' ') + DaySentence(static_cast<int>(k + 1),
                                                   bio::test::kBirthMonthValues[0][k],
                                                   bio::test::kBirthMonthValues[1][k],
                                                   bio::test::kBirthMonthValues[2][k]);
    }
    EXPECT_TRUE(text.description.startsWith(expected + QLatin1Char(' ')))
        << text.description.toStdString();
    // Position 14 of the 28-day cycle lies on a falling zero crossing: the table shows -1 there,
    // where the computed sine would give 0.
    EXPECT_TRUE(text.description.contains(QLatin1Char(' ') + DaySentence(15, -6, -1, 4) +
                                          QLatin1Char(' ')));
    EXPECT_TRUE(text.description.endsWith(QLatin1Char(' ') + DaySentence(31, 8, 3, -5)))
        << text.description.toStdString();
    EXPECT_EQ(DaysDescribed(text.description), 31);
}

struct NameCase {
    const char* meno;
    const char* rodne;
    const char* name;
    const char* descriptionStart;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << '"' << c.meno << "\" \"" << c.rodne << '"';
}

class ChartName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ChartName, SaysWhoseChartAndWhichMonth) {
    const NameCase& c = GetParam();
    const bio::ChartText text = Describe({15, 6, 1980, 3, 2000}, Inputs(c.meno, c.rodne));
    EXPECT_EQ(text.name, QLatin1String(c.name));
    EXPECT_TRUE(text.description.startsWith(QLatin1String(c.descriptionStart)))
        << text.description.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChartName,
    ::testing::Values(
        NameCase{"Ab Cd", "Ef", "Biorytmus osoby Ab Cd na marec 2000",
                 "Ab Cd, rodne priezvisko Ef. Datum narodenia "},
        NameCase{"Ab Cd", "", "Biorytmus osoby Ab Cd na marec 2000", "Ab Cd. Datum narodenia "},
        NameCase{"", "", "Biorytmus na marec 2000", "Datum narodenia 15.6.1980. "},
        NameCase{"", "Ef", "Biorytmus na marec 2000", "Rodne priezvisko Ef. Datum narodenia "},
        NameCase{"  Ab  ", "   ", "Biorytmus osoby Ab na marec 2000", "Ab. Datum narodenia "}));

struct MonthCase {
    int month;
    int year;
    const char* monthText;
    int days;
};

std::ostream& operator<<(std::ostream& os, const MonthCase& c) {
    return os << c.month << '/' << c.year;
}

class ChartMonth : public ::testing::TestWithParam<MonthCase> {};

TEST_P(ChartMonth, DescribesEveryDayOfTheMonthInTheChartsCalendar) {
    const MonthCase& c = GetParam();
    const bio::ChartText text = Describe({15, 6, 1880, c.month, c.year}, Inputs("Ab", ""));
    EXPECT_EQ(text.name, QStringLiteral("Biorytmus osoby Ab na ") + QLatin1String(c.monthText));
    EXPECT_TRUE(text.description.contains(QStringLiteral("Mesiac ") + QLatin1String(c.monthText) +
                                          QLatin1Char('.')));
    EXPECT_EQ(DaysDescribed(text.description), c.days);
    EXPECT_TRUE(text.description.contains(QStringLiteral("Den %1, ").arg(c.days)));
}

INSTANTIATE_TEST_SUITE_P(Months, ChartMonth,
                         ::testing::Values(MonthCase{1, 2000, "januar 2000", 31},
                                           MonthCase{2, 2000, "februar 2000", 29},
                                           MonthCase{2, 2001, "februar 2001", 28},
                                           // Every fourth year is a leap year in the chart's
                                           // calendar, 1900 too.
                                           MonthCase{2, 1900, "februar 1900", 29},
                                           MonthCase{4, 2000, "april 2000", 30},
                                           MonthCase{12, 2000, "december 2000", 31}));

struct ProcessingCase {
    Chart chart;
    QDate today;
    QLocale locale;
    const char* header;  // the sentences after the name line, up to the month
    const char* lived;
};

std::ostream& operator<<(std::ostream& os, const ProcessingCase& c) {
    return os << c.header;
}

class ChartProcessing : public ::testing::TestWithParam<ProcessingCase> {};

// The picture gives the date in the locale's short format; the words give it as day, month and
// year with dots, which no punctuation level reads as signs.
TEST_P(ChartProcessing, GivesTheDateOfProcessingAndItsDayCount) {
    const ProcessingCase& c = GetParam();
    const bio::ChartText text = Describe(c.chart, Inputs("Ab", "", c.today, c.locale));
    EXPECT_TRUE(text.description.startsWith(QStringLiteral("Ab. ") + QLatin1String(c.header)))
        << text.description.toStdString();
    EXPECT_TRUE(text.description.contains(QStringLiteral(" Pocet prezitych dni ") +
                                          QLatin1String(c.lived) + QStringLiteral(". Den 1, ")))
        << text.description.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ChartProcessing,
    ::testing::Values(ProcessingCase{{1, 3, 2000, 3, 2000},
                                     QDate(2000, 3, 1),
                                     QLocale(QLocale::English, QLocale::UnitedStates),
                                     "Datum narodenia 1.3.2000. Datum spracovania 1.3.2000.",
                                     "0"},
                      ProcessingCase{{17, 5, 2024, 5, 2024},
                                     kToday,
                                     QLocale(QLocale::German, QLocale::Germany),
                                     "Datum narodenia 17.5.2024. Datum spracovania 12.5.2024.",
                                     "minus 5"},
                      ProcessingCase{{15, 6, 1980, 3, 2000},
                                     kToday,
                                     QLocale(QLocale::English, QLocale::UnitedStates),
                                     "Datum narodenia 15.6.1980. Datum spracovania 12.5.2024.",
                                     "16037"}));

TEST(ChartDescription, AButtonBesideAChartNamesItBeforeItsAction) {
    EXPECT_EQ(bio::ChartButtonDescription(QStringLiteral("Biorytmus osoby Ab na marec 2000"),
                                          QStringLiteral("Nasledujuci mesiac")),
              "Biorytmus osoby Ab na marec 2000. Nasledujuci mesiac");
    EXPECT_EQ(bio::ChartButtonDescription(QString(), QStringLiteral("Nasledujuci mesiac")),
              "Nasledujuci mesiac");
}

}  // namespace
