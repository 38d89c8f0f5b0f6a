#include "core/text_to_int.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

struct Converts {
    std::string text;
    std::int32_t value;
};

std::ostream& operator<<(std::ostream& os, const Converts& c) {
    return os << c.text;
}

class TextToIntConverts : public testing::TestWithParam<Converts> {};

TEST_P(TextToIntConverts, GivesTheNumber) {
    EXPECT_EQ(bio::TextToInt(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextToIntConverts,
    testing::Values(Converts{"0", 0}, Converts{"00", 0}, Converts{"07", 7}, Converts{"0099", 99},
                    Converts{"1985", 1985}, Converts{"-5", -5}, Converts{"+5", 5},
                    Converts{" 5", 5}, Converts{"   42", 42}, Converts{"$A", 10},
                    Converts{"xff", 255}, Converts{"XfF", 255}, Converts{"0x10", 16},
                    Converts{"0X7fffffff", std::numeric_limits<std::int32_t>::max()},
                    Converts{"$FFFFFFFF", -1},
                    Converts{"$80000000", std::numeric_limits<std::int32_t>::min()},
                    Converts{"$000000001", 1},  // leading zeros are not significant
                    Converts{"2147483647", std::numeric_limits<std::int32_t>::max()},
                    Converts{"-2147483648", std::numeric_limits<std::int32_t>::min()}));

class TextToIntFails : public testing::TestWithParam<std::string> {};

TEST_P(TextToIntFails, WithTheExactMessage) {
    const std::string text = GetParam();
    try {
        bio::TextToInt(text);
        FAIL() << "no error for '" << text << "'";
    } catch (const bio::ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToIntFails,
                         testing::Values("", " ", "ab", "1a", "5 ", "- 5", "+", "-", "$", "0x", "x",
                                         "$G", "--5", "+-5", "-$A", "1.5", "2147483648",
                                         "-2147483649", "99999999999999999999", "$100000000",
                                         "\t5"));

TEST(TextToInt, ANulCharacterIsNotTheEndOfTheText) {
    EXPECT_THROW(bio::TextToInt(std::string("5\0", 2)), bio::ConversionError);
}

}  // namespace
