#include "core/parse_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_to_int.h"

namespace {

class RecordingReporter : public bio::MessageReporter {
  public:
    void ShowMessage(std::string_view text, std::string_view caption) override {
        shown.push_back(std::string(caption) + ": " + std::string(text));
    }
    std::vector<std::string> shown;
};

struct ParseCase {
    const char* what;
    bio::EntryTexts fields;
    bool accepted;
    int day, month, year, periodMonth, periodYear;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
    return os << c.what;
}

class ParseInputCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseInputCases, StoresTheValuesAndDecides) {
    const ParseCase& c = GetParam();
    bio::CalcState state;
    RecordingReporter reporter;
    EXPECT_EQ(bio::ReadRequest(c.fields, state, reporter), c.accepted);
    EXPECT_EQ(state.InputValid, c.accepted);
    EXPECT_EQ(state.BirthDay, c.day);
    EXPECT_EQ(state.BirthMonth, c.month);
    EXPECT_EQ(state.BirthYear, c.year);
    EXPECT_EQ(state.PeriodMonth, c.periodMonth);
    EXPECT_EQ(state.PeriodYear, c.periodYear);
    if (c.accepted) {
        EXPECT_TRUE(reporter.shown.empty());
    } else {
        EXPECT_EQ(reporter.shown,
                  std::vector<std::string>{"Chyba: Zadane vstupne udaje su chybne!"});
    }
}

// One row per case: fields, accepted, then the five values read.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Fields, ParseInputCases,
    testing::Values(
        ParseCase{"plain", {"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"}, true, 15, 6, 1980, 3, 2000},
        ParseCase{"all empty", {"", "", "", "", "", "3", "2000"}, false, 0, 0, 0, 3, 2000},
        ParseCase{"leading zeros", {"05", "06", "01980", "", "", "03", "2000"}, true, 5, 6, 1980, 3, 2000},
        ParseCase{"letter after digit", {"1a", "6", "1980", "", "", "3", "2000"}, true, 1, 6, 1980, 3, 2000},
        ParseCase{"letter before digit", {"a1", "6", "1980", "", "", "3", "2000"}, true, 1, 6, 1980, 3, 2000},
        ParseCase{"dot in year", {"15", "6", "19.8", "", "", "3", "2000"}, true, 15, 6, 19, 3, 2000},
        ParseCase{"dot in day", {"1.", "6", "1980", "", "", "3", "2000"}, false, 1, 0, 6, 3, 2000},
        // A "|" in a name never replaces the period of the period fields.
        ParseCase{"bar in name", {"15", "6", "1980", "Ab|7.2001", "", "3", "2000"}, true, 15, 6, 1980, 3, 2000},
        ParseCase{"bar in maiden name", {"15", "6", "1980", "", "x|11.1999", "3", "2000"}, true, 15, 6, 1980, 3, 2000},
        ParseCase{"bar then nothing", {"15", "6", "1980", "Ab|", "", "3", "2000"}, true, 15, 6, 1980, 3, 2000},
        ParseCase{"bar then nothing, year 0", {"15", "6", "0", "Ab|", "", "3", "2000"}, true, 15, 6, 0, 3, 2000},
        ParseCase{"record's separators in a name", {"15", "6", "1980", " #\r\n|9.1999#  #", "|1.1", "3", "2000"}, true, 15, 6, 1980, 3, 2000},
        ParseCase{"day 31 in February", {"31", "2", "1980", "", "", "3", "1980"}, true, 31, 2, 1980, 3, 1980},
        ParseCase{"day 32", {"32", "2", "1980", "", "", "3", "1980"}, false, 32, 2, 1980, 3, 1980},
        ParseCase{"day 0", {"0", "2", "1980", "", "", "3", "1980"}, false, 0, 2, 1980, 3, 1980},
        ParseCase{"birth month 99", {"1", "99", "1980", "", "", "3", "1980"}, false, 1, 99, 1980, 3, 1980},
        ParseCase{"birth month 13", {"1", "13", "1980", "", "", "3", "1980"}, false, 1, 13, 1980, 3, 1980},
        ParseCase{"period month 99", {"1", "12", "1980", "", "", "99", "1980"}, true, 1, 12, 1980, 99, 1980},
        ParseCase{"same year, earlier month", {"15", "6", "1980", "", "", "3", "1980"}, true, 15, 6, 1980, 3, 1980},
        ParseCase{"period year one less", {"15", "6", "1980", "", "", "3", "1979"}, false, 15, 6, 1980, 3, 1979},
        ParseCase{"period month 0", {"15", "6", "1980", "", "", "0", "2000"}, false, 15, 6, 1980, 0, 2000},
        ParseCase{"period month 13", {"15", "6", "1980", "", "", "13", "2000"}, false, 15, 6, 1980, 13, 2000},
        ParseCase{"period month 13 with a bar in a name", {"15", "6", "1980", "|3.2000", "", "13", "2000"}, false, 15, 6, 1980, 13, 2000},
        ParseCase{"month 13 in a name", {"15", "6", "1980", "|13.2000", "", "3", "2000"}, true, 15, 6, 1980, 3, 2000},
        ParseCase{"month 99 in a name", {"15", "6", "1980", "|99.2000", "", "3", "2000"}, true, 15, 6, 1980, 3, 2000},
        ParseCase{"huge year in a name", {"15", "6", "1980", "|5.99999999999", "", "5", "2000"}, true, 15, 6, 1980, 5, 2000},
        ParseCase{"pasted hex period month", {"15", "6", "1980", "", "", "$C", "2000"}, false, 15, 6, 1980, 0, 2000},
        ParseCase{"period year past the 32-bit range", {"15", "6", "1980", "", "", "5", "99999999999"}, true, 15, 6, 1980, 5, 2147483647}));
// clang-format on

TEST(ParseInput, EmptyPeriodMonthWithBadBirthMonthRejectsWithoutConversionError) {
    bio::CalcState state;
    RecordingReporter reporter;
    EXPECT_FALSE(bio::ReadRequest({"1", "13", "1980", "", "", "", "2000"}, state, reporter));
    EXPECT_EQ(reporter.shown.size(), 1u);
}

TEST(ParseInput, EmptyPeriodMonthOtherwiseValidGivesTheConversionError) {
    bio::CalcState state;
    RecordingReporter reporter;
    try {
        bio::ReadRequest({"1", "12", "1980", "", "", "", "2000"}, state, reporter);
        FAIL() << "no conversion error";
    } catch (const bio::ConversionError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }
    EXPECT_TRUE(reporter.shown.empty());
    EXPECT_TRUE(state.InputValid) << "the conversion error does not clear the flag";
}

TEST(ParseInput, RecordMonthWithoutAChartIsRefusedEvenWhenTheFieldConverts) {
    bio::CalcState state;
    RecordingReporter reporter;
    // "$C" converts to 12, but the record keeps no digit of it and reads month 0: there is no
    // month 0 to draw.
    EXPECT_FALSE(bio::ReadRequest({"1", "12", "1980", "", "", "$C", "2000"}, state, reporter));
    EXPECT_EQ(state.PeriodMonth, 0);
    EXPECT_EQ(reporter.shown.size(), 1u);
}

TEST(ParseInput, ResetsTheReadPositionOnEveryParse) {
    bio::CalcRecord record;
    bio::ComposeRecord(record, {"15", "6", "1980", "", "", "3", "2000"});
    bio::CalcState state;
    RecordingReporter reporter;
    bio::ParseInput(record, "3", state, reporter);
    bio::ParseInput(record, "3", state, reporter);
    EXPECT_TRUE(state.InputValid);
    EXPECT_EQ(state.BirthDay, 15);
    EXPECT_EQ(state.PeriodYear, 2000);
}

}  // namespace

namespace {

struct RuleCase {
    bio::EntryTexts fields;
    bio::RefusedRule rule;
};

class RefusedRules : public testing::TestWithParam<RuleCase> {};

TEST_P(RefusedRules, NameTheFirstRuleThatFails) {
    bio::CalcState state;
    RecordingReporter reporter;
    const bool accepted = bio::ReadRequest(GetParam().fields, state, reporter);
    EXPECT_EQ(accepted, GetParam().rule == bio::RefusedRule::None);
    EXPECT_EQ(bio::FirstRefusedRule(state, GetParam().fields.Obdobie1), GetParam().rule);
}

INSTANTIATE_TEST_SUITE_P(
    InOrder, RefusedRules,
    testing::Values(
        RuleCase{{"15", "6", "1980", "", "", "3", "2000"}, bio::RefusedRule::None},
        // A bad month is named before a bad day, both before the period.
        RuleCase{{"32", "13", "1980", "", "", "3", "1970"}, bio::RefusedRule::BirthMonth},
        RuleCase{{"32", "12", "1980", "", "", "3", "1970"}, bio::RefusedRule::BirthDay},
        RuleCase{{"31", "12", "1980", "", "", "13", "1979"}, bio::RefusedRule::PeriodBeforeBirth},
        RuleCase{{"31", "12", "1980", "", "", "13", "1980"}, bio::RefusedRule::PeriodMonth},
        RuleCase{{"31", "12", "1980", "", "", "$C", "1980"}, bio::RefusedRule::PeriodMonthDigits}));

}  // namespace
