#include "gcode/entry_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// What each character typed in a field puts there, with and without signs.
struct CharacterCase {
    char typed;
    char with_signs;
    char without_signs;
};

TEST(EntryCharacter, DigitsEverywhereSignsOnlyWhereTheyGo) {
    const CharacterCase cases[] = {
        {'0', '0', '0'},
        {'9', '9', '9'},
        {'-', '-', ENTRY_ABORT},
        {'.', '.', ENTRY_ABORT},
        {',', '.', ENTRY_ABORT},
        {'/', ENTRY_NOTHING, ENTRY_NOTHING},  // the characters on either side of the digits
        {':', ENTRY_NOTHING, ENTRY_NOTHING},
        {'+', ENTRY_NOTHING, ENTRY_NOTHING},
        {'e', ENTRY_NOTHING, ENTRY_NOTHING},
        {' ', ENTRY_NOTHING, ENTRY_NOTHING},
        {'\r', ENTRY_NOTHING, ENTRY_NOTHING},
        {'\xE9', ENTRY_NOTHING, ENTRY_NOTHING},
    };
    for (const CharacterCase& c : cases) {
        EXPECT_EQ(entry_character(c.typed, true), c.with_signs) << c.typed;
        EXPECT_EQ(entry_character(c.typed, false), c.without_signs) << c.typed;
    }
}

// A text taken as the field takes it when typed, then Enter.
struct TypedCase {
    const char* name;
    FieldKind kind;
    const char* typed;
    FieldRefusal why;
    const char* held;  // what the field holds once Enter is typed; null where it never is
};

class TakeTypedText : public testing::TestWithParam<TypedCase> {};

TEST_P(TakeTypedText, RefusesOrFillsTheText) {
    const TypedCase& c = GetParam();
    char text[EntryTexts::MAX_CHARS + 1];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(take_typed_text(c.typed, entry_rule(c.kind), text), c.why);
    EXPECT_EQ(text[EntryTexts::MAX_CHARS], '\0');
    if (c.held) {
        EXPECT_STREQ(text, c.held);
    }
}

constexpr FieldRefusal OK = FieldRefusal::ACCEPTED;
constexpr FieldRefusal CHARACTER = FieldRefusal::CHARACTER;
constexpr FieldRefusal LENGTH = FieldRefusal::LENGTH;
constexpr FieldRefusal RANGE = FieldRefusal::RANGE;

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeTypedText,
    testing::Values(
        // Each range, both bounds included.
        TypedCase{"height_low", FIELD_Z_START, "-40", OK, "-40"},
        TypedCase{"height_below", FIELD_Z_START, "-40.0001", RANGE, "-40.0001"},
        TypedCase{"height_high", FIELD_Z_START, "200.00000", OK, "200.00000"},
        TypedCase{"height_above", FIELD_Z_START, "200.0001", RANGE, "200.0001"},
        TypedCase{"temperature_low", FIELD_HEAT_TEMP, "170", OK, "170"},
        TypedCase{"temperature_below", FIELD_HEAT_TEMP, "169", RANGE, "169"},
        TypedCase{"temperature_high", FIELD_HEAT_TEMP, "270", OK, "270"},
        TypedCase{"temperature_above", FIELD_HEAT_TEMP, "271", RANGE, "271"},
        TypedCase{"speed_low", FIELD_SPEED, "80", OK, "80"},
        TypedCase{"speed_below", FIELD_SPEED, "79", RANGE, "79"},
        TypedCase{"speed_high", FIELD_SPEED, "000000600", OK, "000000600"},
        TypedCase{"speed_above", FIELD_SPEED, "601", RANGE, "601"},
        // Nothing typed is 0: a height, below every temperature and speed.
        TypedCase{"empty_height", FIELD_Z_START, "", OK, ""},
        TypedCase{"empty_temperature", FIELD_HEAT_TEMP, "", RANGE, ""},
        TypedCase{"minus_alone", FIELD_Z_START, "-", OK, "-"},
        TypedCase{"point_alone", FIELD_Z_START, ".", OK, "."},
        TypedCase{"comma_is_a_point", FIELD_Z_START, "-0,5", OK, "-0.5"},
        TypedCase{"minus_inside_reads_up_to_it", FIELD_Z_START, "5-300", OK, "5-300"},
        // The checks of the finished text in their order.
        TypedCase{"second_minus", FIELD_Z_START, "--5", FieldRefusal::SECOND_MINUS, "--5"},
        TypedCase{"second_minus_before_second_point", FIELD_Z_START, "-1.-2.",
                  FieldRefusal::SECOND_MINUS, "-1.-2."},
        TypedCase{"second_point", FIELD_Z_START, "1.2,3", FieldRefusal::SECOND_POINT, "1.2.3"},
        TypedCase{"second_point_out_of_range", FIELD_Z_START, "999.9.", FieldRefusal::SECOND_POINT,
                  "999.9."},
        // Nine characters at most: the field starts over at its tenth.
        TypedCase{"ten_characters", FIELD_SPEED, "0000000300", LENGTH, nullptr},
        TypedCase{"ten_characters_with_a_refused_tenth", FIELD_SPEED, "000000030x", LENGTH,
                  nullptr},
        // Characters the field does not take, signs where they do not go.
        TypedCase{"minus_in_temperature", FIELD_HEAT_TEMP, "-200", CHARACTER, nullptr},
        TypedCase{"point_in_speed", FIELD_SPEED, "300.", CHARACTER, nullptr},
        TypedCase{"comma_in_speed", FIELD_SPEED, "3,0", CHARACTER, nullptr},
        TypedCase{"plus", FIELD_Z_START, "+1", CHARACTER, nullptr},
        TypedCase{"exponent", FIELD_Z_START, "1e2", CHARACTER, nullptr},
        TypedCase{"space", FIELD_HEAT_TEMP, "210 ", CHARACTER, nullptr},
        TypedCase{"accent", FIELD_Z_START, "1\xE9", CHARACTER, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
