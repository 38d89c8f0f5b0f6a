/*
 * Checks DecodeQuery, which percent- and plus-decodes a raw query into QueryParams against a list
 * of allowed names. On success it returns an empty optional; otherwise it returns a Refusal with
 * status 400, the offending name and a message. FindParam looks up a decoded value, returning null
 * when it is absent, and IsUtf8 checks a byte string on its own.
 */
#include "serve/query_params.h"

#include <gtest/gtest.h>

#include <array>

namespace bio {
namespace {

constexpr std::array<std::string_view, 3> kKnown{"day", "name", "maiden"};

TEST(QueryParams, DecodesPercentAndPlus) {
    QueryParams params;
    // The empty pair between && is skipped, an empty value is kept as "", and the leading zero of
    // 07 stays because values are text.
    ASSERT_FALSE(DecodeQuery("day=07&name=J%C3%A1n+Nov%C3%A1k&&maiden=", kKnown, params));
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(*FindParam(params, "day"), "07");
    EXPECT_EQ(*FindParam(params, "name"), "J\xc3\xa1n Nov\xc3\xa1k");
    EXPECT_EQ(*FindParam(params, "maiden"), "");
    EXPECT_EQ(FindParam(params, "year"), nullptr);
}

TEST(QueryParams, RefusesEachBadShapeNamingTheParameter) {
    struct Case {
        const char* query;
        const char* field;
        const char* inError;
    };
    // A name is decoded before the duplicate check, so da%79 counts as day and is refused as
    // twice. A name that cannot be decoded is refused with an empty field.
    const Case cases[] = {
        {"day=1&day=2", "day", "twice"},
        {"year=1980", "year", "unknown"},
        {"name=a%00b", "name", "NUL"},
        {"name=%ff%fe", "name", "UTF-8"},
        {"name=%C0%AF", "name", "UTF-8"},        // an overlong "/"
        {"name=%ED%A0%80", "name", "UTF-8"},     // a surrogate
        {"name=%F4%90%80%80", "name", "UTF-8"},  // past U+10FFFF
        {"name=%4", "name", "hex"},
        {"name=%zz", "name", "hex"},
        {"na%00me=1", "", "encoded"},
        {"da%79=1&day=2", "day", "twice"},
    };
    for (const Case& c : cases) {
        QueryParams params;
        const std::optional<Refusal> refusal = DecodeQuery(c.query, kKnown, params);
        ASSERT_TRUE(refusal) << c.query;
        EXPECT_EQ(refusal->status, 400u) << c.query;
        EXPECT_EQ(refusal->field, c.field) << c.query;
        EXPECT_NE(refusal->error.find(c.inError), std::string::npos)
            << c.query << ": " << refusal->error;
    }
}

TEST(QueryParams, Utf8) {
    // A string containing multi-byte characters mixed with ASCII passes.
    EXPECT_TRUE(IsUtf8("\xc5\xbd\xf0\x9f\x98\x80 plain"));
    EXPECT_FALSE(IsUtf8("\xe2\x82"));
    EXPECT_FALSE(IsUtf8("\x80"));
}

}  // namespace
}  // namespace bio
