#include "platform/text/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/message_catalogue.h"
#include "support/message_language.h"
#include "visor_french_catalogue.h"

namespace {

struct FillCase {
    const char* name;
    const char* pattern;
    std::vector<std::string> values;
    const char* expected;
};

class Fill : public testing::TestWithParam<FillCase> {};

TEST_P(Fill, PutsEachValueAtItsNumber) {
    const FillCase& c = GetParam();
    std::vector<std::string_view> views(c.values.begin(), c.values.end());
    std::string text;
    switch (views.size()) {
        case 0: text = fill(c.pattern, {}); break;
        case 1: text = fill(c.pattern, {views[0]}); break;
        default: text = fill(c.pattern, {views[0], views[1]}); break;
    }
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Fill,
    testing::Values(
        FillCase{"in_order", "Cannot create {1}: {2}", {"a.g", "busy"}, "Cannot create a.g: busy"},
        FillCase{"reordered", "{2} ({1})", {"a.g", "busy"}, "busy (a.g)"},
        FillCase{"repeated", "{1}, {1}", {"x"}, "x, x"},
        // A value is never read again as a pattern.
        FillCase{"value_with_braces", "[{1}]", {"{2}"}, "[{2}]"},
        FillCase{"number_beyond_the_values", "{1} {3}", {"x", "y"}, "x {3}"},
        FillCase{"not_placeholders", "{0} {a} {1", {"x"}, "{0} {a} {1"},
        FillCase{"at_the_end", "ends {", {}, "ends {"}),
    [](const testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// The catalogue the program carries: every translation the tests name is the
// ISO 8859-1 text, and what it lacks is not found.
TEST(MessageCatalogue, FindsTheLatin1TranslationsOfTheBuiltInCatalogue) {
    MessageCatalogue catalogue;
    ASSERT_TRUE(catalogue.load(FRENCH_CATALOGUE, sizeof FRENCH_CATALOGUE));
    const char* found = catalogue.find("Standard input closed.");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found,
                 "Entr\xE9"
                 "e standard ferm\xE9"
                 "e.");
    EXPECT_EQ(catalogue.find("No such message."), nullptr);
    EXPECT_EQ(catalogue.find(""), nullptr);  // the header entry is no translation
}

// A catalogue cut short or with offsets out of bounds gives no translations
// and reads nothing outside its bytes.
TEST(MessageCatalogue, RefusesDamagedData) {
    std::vector<unsigned char> bytes(FRENCH_CATALOGUE, FRENCH_CATALOGUE + sizeof FRENCH_CATALOGUE);
    MessageCatalogue catalogue;
    EXPECT_FALSE(catalogue.load(bytes.data(), 20));
    std::vector<unsigned char> wrong_magic = bytes;
    wrong_magic[0] ^= 0xff;
    EXPECT_FALSE(catalogue.load(wrong_magic.data(), wrong_magic.size()));
    EXPECT_EQ(catalogue.find("Standard input closed."), nullptr);

    // Every string's offset (the second word of each table entry) far out.
    std::vector<unsigned char> far = bytes;
    const auto word_at = [&](std::size_t at) {
        return far[at] | far[at + 1] << 8 | far[at + 2] << 16 | unsigned{far[at + 3]} << 24;
    };
    const unsigned count = word_at(8);
    for (std::size_t table : {std::size_t{word_at(12)}, std::size_t{word_at(16)}}) {
        for (unsigned i = 0; i < count; ++i) far[table + i * 8 + 4 + 3] = 0x7f;
    }
    ASSERT_TRUE(catalogue.load(far.data(), far.size()));
    EXPECT_EQ(catalogue.find("Standard input closed."), nullptr);
}

// gettext, with the catalogue of the build, gives the same ISO 8859-1 texts as
// the program's own reader; English again once the French locale is gone.
TEST(MessageLanguage, FrenchUnderAFrenchLocaleAndEnglishOtherwise) {
    EXPECT_STREQ(tr("Standard input closed."), "Standard input closed.");
    {
        FrenchMessages french;
        if (!french.active()) GTEST_SKIP() << "no French messages here";
        EXPECT_STREQ(tr("Standard input closed."),
                     "Entr\xE9"
                     "e standard ferm\xE9"
                     "e.");
        EXPECT_STREQ(tr("No such message."), "No such message.");
    }
    EXPECT_STREQ(tr("Standard input closed."), "Standard input closed.");
}

}  // namespace
