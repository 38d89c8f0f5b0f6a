#include "core/calc_record.h"
#include "core/parse_input.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

std::string Compose(const bio::EntryTexts& fields) {
    bio::CalcRecord record;
    bio::ComposeRecord(record, fields);
    EXPECT_EQ(record.ReadPos, 0u);
    return record.Text();
}

struct ComposeCase {
    const char* what;
    bio::EntryTexts fields;
    std::string record;
};

class ComposedRecords : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposedRecords, JoinTheTenPiecesInOrder) {
    EXPECT_EQ(Compose(GetParam().fields), GetParam().record) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ComposedRecords,
    testing::Values(ComposeCase{"typical",
                                {"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"},
                                "15.6.1980# Ab Cd(sl.Ef) #\r\n|3.2000#  #"},
                    ComposeCase{"empty fields leave the joining dots",
                                {"", "", "", "", "", "", ""},
                                "..# (sl.) #\r\n|.#  #"},
                    ComposeCase{"numeric fields keep only digits and dots",
                                {"1a", "-6", "19.8", "x", "", "a3", "2 000"},
                                "1.6.19.8# x(sl.) #\r\n|3.2000#  #"},
                    ComposeCase{"names keep every byte, NUL and high codes included",
                                {"1", "1", "2000", std::string("A\0\xff\xe9|", 5), "", "1", "2000"},
                                std::string("1.1.2000# A\0\xff\xe9|(sl.) #\r\n|1.2000#  #", 35)}));

TEST(ComposeRecord, TypicalRecordIs38Characters) {
    EXPECT_EQ(Compose({"15", "6", "1980", "Ab Cd", "Ef", "3", "2000"}).size(), 38u);
}

TEST(ComposeRecord, KeepsLongNamesWhole) {
    const std::string meno(20000, 'M');
    const std::string rodne(7000, 'R');
    const std::string text = Compose({"1", "1", "2000", meno, rodne, "1", "2000"});
    EXPECT_NE(text.find("# " + meno + "(sl." + rodne + ")"), std::string::npos);
    EXPECT_GT(text.size(), bio::CalcRecord::kNominalCapacity);
}

TEST(ReadNumber, StopsBeforeTheFirstNonDigit) {
    bio::CalcRecord record;
    record.AppendText("0123x");
    EXPECT_EQ(record.ReadNumber(), 123);
    EXPECT_EQ(record.ReadPos, 4u);
    EXPECT_EQ(record.ReadChar(), 'x');
}

TEST(ReadNumber, ConsumesNothingWhereNoDigitStands) {
    bio::CalcRecord record;
    record.AppendText(".5");
    EXPECT_EQ(record.ReadNumber(), 0);
    EXPECT_EQ(record.ReadPos, 0u);
}

TEST(ReadNumber, SaturatesAtTheLargest32BitValue) {
    bio::CalcRecord record;
    record.AppendText("2147483647.2147483648.99999999999999999999#");
    EXPECT_EQ(record.ReadNumber(), std::numeric_limits<std::int32_t>::max());
    record.ReadChar();
    EXPECT_EQ(record.ReadNumber(), std::numeric_limits<std::int32_t>::max());
    record.ReadChar();
    EXPECT_EQ(record.ReadNumber(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(record.ReadChar(), '#');
}

TEST(ReadChar, PastTheEndGivesZero) {
    bio::CalcRecord record;
    record.AppendText("7");
    EXPECT_EQ(record.ReadNumber(), 7);
    EXPECT_EQ(record.ReadChar(), 0);
    EXPECT_EQ(record.ReadChar(), 0);
}

TEST(StagingBuffer, RefillsFromTheFirstSlot) {
    bio::StagingBuffer staging;
    staging.StageText("abcdef");
    EXPECT_EQ(staging.Count(), 6u);
    staging.StageDigits("a1.b2");
    ASSERT_EQ(staging.Count(), 3u);
    EXPECT_EQ(staging.Codes()[0], static_cast<std::uint32_t>('1'));
    EXPECT_EQ(staging.Codes()[1], static_cast<std::uint32_t>('.'));
    EXPECT_EQ(staging.Codes()[2], static_cast<std::uint32_t>('2'));
}

TEST(StagingBuffer, StagesHighCodesAsUnsigned) {
    bio::StagingBuffer staging;
    staging.StageText("\xff");
    ASSERT_EQ(staging.Count(), 1u);
    EXPECT_EQ(staging.Codes()[0], 255u);
}

}  // namespace
