// Outside bytes as text and text as a terminal may safely show it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "request/terminal_text.h"

namespace {

struct EscapeCase {
    const char* what;
    QByteArray bytes;
    const char* shown;  // UTF-8
    bool undecoded;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.what;
}

class TerminalText : public testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalText, ShowsUtf8AsItIsAndEverythingElseEscaped) {
    const EscapeCase& c = GetParam();
    const QString text = bio::DecodedUtf8(c.bytes);
    EXPECT_EQ(bio::HasUndecodedBytes(text), c.undecoded);
    const QString shown = bio::EscapedForTerminal(text);
    EXPECT_EQ(shown.toUtf8(), QByteArray(c.shown));
    EXPECT_EQ(bio::EscapedForTerminal(shown), shown) << "escaping twice changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TerminalText,
    testing::Values(
        EscapeCase{"ascii", "Ab Cd", "Ab Cd", false},
        EscapeCase{"slovak", "Nov\xc3\xa1k \xc5\xbdivot", "Nov\xc3\xa1k \xc5\xbdivot", false},
        EscapeCase{"astral", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", false},
        // U+1F0A1: its low surrogate lies where undecoded bytes are kept.
        EscapeCase{"astral_low_surrogate_of_a_byte", "\xf0\x9f\x82\xa1", "\xf0\x9f\x82\xa1", false},
        EscapeCase{"astral_then_a_stray_byte", "\xf0\x9f\x82\xa1\xe1", "\xf0\x9f\x82\xa1\\xe1",
                   true},
        EscapeCase{"windows_1250", "Nov\xe1k", "Nov\\xe1k", true},
        EscapeCase{"overlong_slash", "\xc0\xaf", "\\xc0\\xaf", true},
        EscapeCase{"encoded_surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", true},
        EscapeCase{"past_u10ffff", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", true},
        EscapeCase{"cut_sequence", "a\xc5", "a\\xc5", true},
        EscapeCase{"title_sequence", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07", false},
        EscapeCase{"nul", QByteArray("a\0b", 3), "a\\x00b", false},
        EscapeCase{"delete_and_c1_csi", "\x7f\xc2\x9b", "\\x7f\\xc2\\x9b", false},
        EscapeCase{"bidi_override",
                   "a\xe2\x80\xae"
                   "b",
                   "a\\u202eb", false},
        EscapeCase{"byte_order_mark",
                   "\xef\xbb\xbf"
                   "day",
                   "\\ufeffday", false},
        EscapeCase{"zero_width_space",
                   "a\xe2\x80\x8b"
                   "b",
                   "a\\u200bb", false},
        EscapeCase{"backslash_kept", "a\\x41", "a\\x41", false}),
    [](const testing::TestParamInfo<EscapeCase>& param) { return std::string(param.param.what); });

}  // namespace
