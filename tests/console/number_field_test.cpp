#include "console/number_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/scripted_console.h"

namespace {

constexpr uint16_t SHIFT = 0x10;

struct FieldCase {
    const char* name;
    FieldKind kind;
    std::vector<uint16_t> keys;  // each pressed and released
    int result;
    const char* text;
    int slept_ms;
};

std::vector<uint16_t> typed(const char* s) {
    std::vector<uint16_t> keys;
    for (; *s; ++s) keys.push_back(key_for(*s));
    return keys;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<uint16_t> ENTER = {vk::RETURN};

class NumberField : public testing::TestWithParam<FieldCase> {};

TEST_P(NumberField, ResultTextAndPause) {
    const FieldCase& c = GetParam();
    ScriptedConsole console;
    console.queue_keys(c.keys);
    char text[11];
    std::memset(text, 'x', sizeof text);
    text[10] = 0;
    EXPECT_EQ(read_number_field(console, entry_field(c.kind), text), c.result);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(console.slept_ms, c.slept_ms);
}

const int REFUSED = 4000;  // the error line's pause

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberField,
    testing::Values(
        FieldCase{"empty_z_accepted", FIELD_Z_START, ENTER, 1, "", 0},
        FieldCase{"empty_heat_refused", FIELD_HEAT_TEMP, ENTER, -1, "", REFUSED},
        FieldCase{"empty_speed_refused", FIELD_SPEED, ENTER, -1, "", REFUSED},
        FieldCase{"minus_alone", FIELD_Z_START, typed("-\n"), 1, "-", 0},
        FieldCase{"point_alone", FIELD_Z_START, typed(".\n"), 1, ".", 0},
        FieldCase{"minus_point", FIELD_Z_START, typed("-.\n"), 1, "-.", 0},
        FieldCase{"z_low_bound", FIELD_Z_START, typed("-40\n"), 1, "-40", 0},
        FieldCase{"z_high_bound", FIELD_Z_START, typed("200\n"), 1, "200", 0},
        FieldCase{"z_below", FIELD_Z_START, typed("-40.001\n"), -1, "-40.001", REFUSED},
        FieldCase{"z_above", FIELD_Z_START, typed("200.001\n"), -1, "200.001", REFUSED},
        FieldCase{"heat_low_bound", FIELD_HEAT_TEMP, typed("170\n"), 1, "170", 0},
        FieldCase{"heat_high_bound", FIELD_HEAT_TEMP, typed("270\n"), 1, "270", 0},
        FieldCase{"heat_below", FIELD_HEAT_TEMP, typed("169\n"), -1, "169", REFUSED},
        FieldCase{"heat_above", FIELD_HEAT_TEMP, typed("271\n"), -1, "271", REFUSED},
        FieldCase{"speed_low_bound", FIELD_SPEED, typed("80\n"), 1, "80", 0},
        FieldCase{"speed_high_bound", FIELD_SPEED, typed("600\n"), 1, "600", 0},
        FieldCase{"speed_below", FIELD_SPEED, typed("79\n"), -1, "79", REFUSED},
        FieldCase{"speed_above", FIELD_SPEED, typed("601\n"), -1, "601", REFUSED},
        FieldCase{"leading_zero_kept", FIELD_SPEED, typed("0300\n"), 1, "0300", 0},
        FieldCase{"double_minus", FIELD_Z_START, typed("--5\n"), -1, "--5", REFUSED},
        FieldCase{"two_points", FIELD_Z_START, typed("1.2.3\n"), -1, "1.2.3", REFUSED},
        FieldCase{"minus_inside", FIELD_Z_START, typed("5-3\n"), 1, "5-3", 0},
        FieldCase{"comma_is_point", FIELD_Z_START, typed("1,5\n"), 1, "1.5", 0},
        FieldCase{"keypad",
                  FIELD_Z_START,
                  {vk::SUBTRACT, vk::NUMPAD_0 + 1, vk::DECIMAL, vk::NUMPAD_0 + 5, vk::RETURN},
                  1,
                  "-1.5",
                  0},
        FieldCase{"minus_aborts_heat", FIELD_HEAT_TEMP, typed("2-"), -1, "2", 0},
        FieldCase{"point_aborts_speed", FIELD_SPEED, typed("3."), -1, "3", 0},
        FieldCase{"comma_aborts_speed", FIELD_SPEED, typed(","), -1, "", 0},
        FieldCase{"keypad_decimal_aborts_heat", FIELD_HEAT_TEMP, {vk::DECIMAL}, -1, "", 0},
        FieldCase{"keypad_minus_aborts_speed", FIELD_SPEED, {vk::SUBTRACT}, -1, "", 0},
        FieldCase{"backspace_aborts", FIELD_Z_START, typed("12") + std::vector<uint16_t>{vk::BACK},
                  -1, "12", 0},
        FieldCase{"delete_aborts", FIELD_SPEED, typed("3") + std::vector<uint16_t>{vk::DELETE_KEY},
                  -1, "3", 0},
        FieldCase{"clear_aborts", FIELD_HEAT_TEMP, {vk::CLEAR}, -1, "", 0},
        FieldCase{"cancel_aborts", FIELD_Z_START, {vk::CANCEL}, -1, "", 0},
        FieldCase{"oem_reset_aborts", FIELD_Z_START, {vk::OEM_RESET}, -1, "", 0},
        FieldCase{"oem_clear_aborts", FIELD_Z_START, {vk::OEM_CLEAR}, -1, "", 0},
        FieldCase{"eleventh_key_starts_over", FIELD_Z_START, typed("12345678901\n"), 1, "1", 0},
        FieldCase{"shift_with_digit", FIELD_SPEED,
                  std::vector<uint16_t>{SHIFT, vk::DIGIT_0 + 3, SHIFT} + typed("00\n"), 1, "300",
                  0},
        FieldCase{
            "letters_do_nothing", FIELD_SPEED,
            std::vector<uint16_t>{vk::LETTER_A, vk::DIGIT_0 + 8, vk::SPACE, vk::DIGIT_0} + ENTER, 1,
            "80", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberFieldEvents, EnterReleaseEndsTheTypingAndTheNextReadTakesOneMore) {
    ScriptedConsole console;
    console.queue_text("7");
    console.queue_read({{vk::RETURN, false}});  // only the release of Enter
    console.queue_read({{vk::DIGIT_0 + 9, true}});
    console.queue_read({{vk::DIGIT_0 + 1, true}});
    char text[11] = {};
    EXPECT_EQ(read_number_field(console, entry_field(FIELD_Z_START), text), 1);
    EXPECT_STREQ(text, "7");
    // One read after the checks (it would hold Enter's release); the next stays queued.
    KeyEvent e;
    ASSERT_EQ(console.read_events(&e, 1), 1);
    EXPECT_EQ(e.virtual_key, vk::DIGIT_0 + 1);
}

TEST(NumberFieldEvents, OnlyTheFirstEventOfAReadCounts) {
    ScriptedConsole console;
    console.queue_read({{vk::DIGIT_0 + 1, true}, {vk::DIGIT_0 + 2, true}, {vk::DIGIT_0 + 3, true}});
    console.queue_text("\n");
    char text[11] = {};
    EXPECT_EQ(read_number_field(console, entry_field(FIELD_Z_START), text), 1);
    EXPECT_STREQ(text, "1");
}

TEST(NumberFieldEvents, EndOfInputAbortsWithoutWaiting) {
    ScriptedConsole console;
    console.queue_text("12");
    char text[11] = {};
    EXPECT_EQ(read_number_field(console, entry_field(FIELD_SPEED), text), -1);
    EXPECT_TRUE(console.input_ended());
}

TEST(NumberFieldScreen, EchoesEachCharacterAtItsColumn) {
    const struct {
        FieldKind kind;
        int row;
        int first_column;
    } fields[] = {{FIELD_Z_START, 16, 81}, {FIELD_HEAT_TEMP, 17, 87}, {FIELD_SPEED, 18, 79}};
    for (const auto& f : fields) {
        ScriptedConsole console;
        console.clear_screen();
        console.queue_text("210\n");
        char text[11] = {};
        read_number_field(console, entry_field(f.kind), text);
        EXPECT_EQ(console.screen().text_at(f.first_column - 1, f.row, 5), " 210 ") << f.kind;
    }
}

TEST(NumberFieldScreen, TenthCharacterBlanksTheFieldAndTheEleventhStartsAgain) {
    ScriptedConsole console;
    console.clear_screen();
    console.queue_text("1234567890");
    console.queue_text("5");
    char text[11] = {};
    read_number_field(console, entry_field(FIELD_Z_START), text);  // input ends: aborted
    EXPECT_EQ(console.screen().text_at(81, 16, 10), "5         ");
    EXPECT_STREQ(text, "5");
}

TEST(NumberFieldScreen, ErrorLineForFourSecondsThenThirtySpaces) {
    ScriptedConsole console;
    console.clear_screen();
    console.move_cursor(4, 14);
    console.write("Progression:      |", 19);
    console.queue_text("169\n");
    char text[11] = {};
    EXPECT_EQ(read_number_field(console, entry_field(FIELD_HEAT_TEMP), text), -1);
    EXPECT_EQ(console.slept_ms, 4000);
    EXPECT_EQ(console.screen_during_sleep.text_at(4, 14, 39),
              "Erreur:           nombre entr\xE9 invalide");
    EXPECT_EQ(console.screen().text_at(4, 14, 39), std::string(30, ' ') + " invalide");
}

}  // namespace
