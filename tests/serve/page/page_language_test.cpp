// The page's language from a browser's Accept-Language.
#include <gtest/gtest.h>

#include "serve/page/page_language.h"

namespace {

using bio::LanguageOf;
using bio::PageLanguage;

TEST(PageLanguage, SlovakUnlessTheBrowserPrefersEnglish) {
    const std::pair<const char*, PageLanguage> cases[] = {
        {"", PageLanguage::Slovak},
        {"sk", PageLanguage::Slovak},
        {"sk-SK,sk;q=0.9,en;q=0.8", PageLanguage::Slovak},
        {"en", PageLanguage::English},
        {"en-US,en;q=0.9", PageLanguage::English},
        {"en-GB", PageLanguage::English},
        {"EN-us", PageLanguage::English},
        {"de-DE,de;q=0.9,en;q=0.5", PageLanguage::English},  // Slovak not wanted at all
        {"de-DE,de;q=0.9", PageLanguage::Slovak},            // neither: the default
        {"en;q=0.5,sk;q=0.6", PageLanguage::Slovak},
        {"sk;q=0.5,en;q=0.6", PageLanguage::English},
        {"en;q=0.5,sk;q=0.5", PageLanguage::Slovak},  // a tie keeps the default
        {"en;q=0,*;q=0.1", PageLanguage::Slovak},     // English refused, the rest wanted
        {"*", PageLanguage::Slovak},
        {"*;q=0.5,en", PageLanguage::English},
        {"*;q=0.9,en;q=0.5", PageLanguage::Slovak},  // Slovak by the wildcard, above English
        {"eng,en-x;q=0.1", PageLanguage::English},   // "eng" is not English; "en-x" is
        {"en;q=1.5", PageLanguage::Slovak},          // cannot be read
        {"en;q=abc", PageLanguage::Slovak},
        {"en;q=0.123", PageLanguage::English},
        {"en;q=0.1234", PageLanguage::Slovak},
        {" en ; q=0.7 , sk ; q=0.6 ", PageLanguage::English},
        {",,,en", PageLanguage::English},
        {"sk;level=1,en;q=0.9", PageLanguage::Slovak},
    };
    for (const auto& [header, language] : cases) {
        EXPECT_EQ(LanguageOf(header), language) << header;
    }
}

}  // namespace
