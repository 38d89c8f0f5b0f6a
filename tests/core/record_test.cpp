#include "calc_record.h"
#include "parse_input.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

bio::EntryTexts Fields(std::string day, std::string month, std::string year, std::string meno,
                       std::string rodne, std::string pmonth, std::string pyear) {
    return {day, month, year, meno, rodne, pmonth, pyear};
}

std::string Compose(const bio::EntryTexts& fields) {
    bio::CalcRecord record;
    bio::ComposeRecord(record, fields);
    EXPECT_EQ(record.ReadPos, 0u);
    return record.Text();
}

TEST(ComposeRecord, JoinsTheTenPiecesInOrder) {
    const std::string text = Compose(Fields("15", "6", "1980", "Ab Cd", "Ef", "3", "2000"));
    EXPECT_EQ(text, "15.6.1980# Ab Cd(sl.Ef) #\r\n|3.2000#  #");
    EXPECT_EQ(text.size(), 38u);
}

TEST(ComposeRecord, EmptyFieldsLeaveTheJoiningDots) {
    EXPECT_EQ(Compose(Fields("", "", "", "", "", "", "")), "..# (sl.) #\r\n|.#  #");
}

TEST(ComposeRecord, KeepsOnlyDigitsAndDotsOfNumericFields) {
    EXPECT_EQ(Compose(Fields("1a", "-6", "19.8", "x", "", "a3", "2 000")),
              "1.6.19.8# x(sl.) #\r\n|3.2000#  #");
}

TEST(ComposeRecord, KeepsLongNamesWhole) {
    const std::string meno(20000, 'M');
    const std::string rodne(7000, 'R');
    const std::string text = Compose(Fields("1", "1", "2000", meno, rodne, "1", "2000"));
    EXPECT_NE(text.find("# " + meno + "(sl." + rodne + ")"), std::string::npos);
    EXPECT_GT(text.size(), bio::CalcRecord::kNominalCapacity);
}

TEST(ComposeRecord, KeepsEveryByteOfANameIncludingNulAndHighCodes) {
    const std::string meno("A\0\xff\xe9|", 5);
    const std::string text = Compose(Fields("1", "1", "2000", meno, "", "1", "2000"));
    EXPECT_EQ(text.substr(10, 5), meno);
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
