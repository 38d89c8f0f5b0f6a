// The table of the seven request fields: one entry per text, one name per place.
#include "core/request_fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace {

using bio::EntryTexts;
using bio::kRequestFields;

TEST(RequestFieldsTest, EveryTextHasOneEntryFoundByItsMemberAndItsControl) {
    std::string EntryTexts::*const texts[] = {
        &EntryTexts::Input1,  &EntryTexts::Input2,   &EntryTexts::Input3,  &EntryTexts::I_Meno,
        &EntryTexts::I_Rodne, &EntryTexts::Obdobie1, &EntryTexts::Obdobie2};
    ASSERT_EQ(std::size(texts), kRequestFields.size());
    for (std::size_t i = 0; i < kRequestFields.size(); ++i) {
        // In the order of the window's fields.
        EXPECT_EQ(kRequestFields[i].text, texts[i]) << i;
        EXPECT_EQ(&bio::FieldOf(texts[i]), &kRequestFields[i]) << i;
        EXPECT_EQ(&bio::FieldNamed(kRequestFields[i].control), &kRequestFields[i]) << i;
    }
}

TEST(RequestFieldsTest, NamesAreUniqueInEachPlace) {
    std::set<std::string_view> controls, options, columns, spoken;
    for (const bio::RequestField& field : kRequestFields) {
        EXPECT_TRUE(controls.insert(field.control).second) << field.control;
        EXPECT_TRUE(options.insert(field.option).second) << field.option;
        EXPECT_TRUE(columns.insert(field.column).second) << field.column;
        EXPECT_TRUE(spoken.insert(field.accessibleName).second) << field.accessibleName;
    }
}

}  // namespace
