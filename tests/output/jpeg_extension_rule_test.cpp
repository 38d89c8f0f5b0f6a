#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "output/jpeg/jpeg_export.h"

namespace bio {
namespace {

struct RuleCase {
    const char* chosen;
    const char* target;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << '"' << c.chosen << '"';
}

// Test names from the chosen path: letters and digits kept, the rest as "_".
std::string CaseName(const testing::TestParamInfo<RuleCase>& tested) {
    std::string name = std::to_string(tested.index) + "_";
    for (const char* p = tested.param.chosen; *p != '\0'; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        name += ch < 0x80 && std::isalnum(ch) ? static_cast<char>(ch) : '_';
    }
    return name;
}

class JpegExtensionRule : public testing::TestWithParam<RuleCase> {};

TEST_P(JpegExtensionRule, GivesTheTargetName) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(ApplyJpegExtensionRule(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.target));
}

// Only the fourth character from the end is looked at: not the letters, not their case, and the
// dot may be a folder's.
INSTANTIATE_TEST_SUITE_P(
    Examples, JpegExtensionRule,
    testing::Values(RuleCase{"/home/u/chart", "/home/u/chart.jpg"},
                    RuleCase{"/home/u/chart.jpg", "/home/u/chart.jpg"},
                    RuleCase{"/home/u/chart.JPG", "/home/u/chart.JPG"},
                    RuleCase{"/home/u/chart.bmp", "/home/u/chart.bmp"},
                    RuleCase{"/home/u/chart.jpeg", "/home/u/chart.jpeg.jpg"},
                    RuleCase{"/home/u/chart.x", "/home/u/chart.x.jpg"},
                    RuleCase{"/home/u/chart.", "/home/u/chart..jpg"},
                    RuleCase{"/home/u/x.y/a", "/home/u/x.y/a"}, RuleCase{"chart", "chart.jpg"},
                    RuleCase{".jpg", ".jpg"}, RuleCase{"abc", "abc.jpg"}, RuleCase{"a", "a.jpg"},
                    RuleCase{"", ".jpg"},
                    RuleCase{"/tmp/graf \xc5\xa1.png", "/tmp/graf \xc5\xa1.png"},
                    RuleCase{"/tmp/\xc5\xa1\xc5\xa1\xc5\xa1", "/tmp/\xc5\xa1\xc5\xa1\xc5\xa1.jpg"}),
    CaseName);

}  // namespace
}  // namespace bio
