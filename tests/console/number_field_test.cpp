/*
 * Checks read_number_field against whole key-event scripts, one FieldCase per run. Each case
 * queues its events on a ScriptedConsole, reads one field of the given kind into an 11-byte
 * buffer, and compares the return value, the text left in the buffer and the time slept. The
 * helpers build what a console sends for a French keyboard with or without Shift, for a dead
 * accent before a key, and for Alt held while keypad keys compose a character. The cases pin each
 * field's accepted range, the keys that abort, and when a key's character rather than its code
 * decides what is typed.
 */
#include "console/number_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "key_events.h"
#include "support/scripted_console.h"

namespace {

// One scripted entry: the field kind, every event the console will deliver, the expected return (1
// accepted, -1 refused or aborted), the expected buffer text and the expected sleep in
// milliseconds, which tells a refusal (the error line's pause) from an abort (no pause).
struct FieldCase {
    const char* name;
    FieldKind kind;
    Events events;
    int result;
    const char* text;
    int slept_ms;
};

// What a French (AZERTY) keyboard sends for a text of digits, "-", "." and
// "\n" (Enter) on the main block. Without Shift the top row types
// "à&é\"'(-è_ç" on the keys of 0 to 9, and "." is the ";" key; with Shift the
// top row types its digits and the ";" key a ".". The minus is the 6 key
// without Shift in both.
Events french(const char* s, bool shift) {
    // Indexed by the digit's value, so TOP_ROW[d] is the character the d key types without Shift;
    // the ten entries follow the order of keys 0 to 9.
    static const char TOP_ROW[] = "\xE0&\xE9\"'(-\xE8_\xE7";
    Events events;
    for (; *s; ++s) {
        Events key;
        // Digit keys are DIGIT_0 plus the digit, e.g. '7' gives DIGIT_0 + 7; only the character
        // sent with the key changes with Shift.
        if (*s >= '0' && *s <= '9') {
            key = stroke(static_cast<uint16_t>(vk::DIGIT_0 + (*s - '0')),
                         shift ? *s : TOP_ROW[*s - '0']);
        } else if (*s == '-') {
            // The minus is appended directly and the loop continues, so the Shift wrapping below
            // is skipped and french_shifted still sends the 6 key without Shift, as the layout
            // needs.
            events = events + stroke(vk::DIGIT_0 + 6, '-');
            continue;
        } else if (*s == '.') {
            // The point key sends ';' without Shift, so the unshifted cases test that the field
            // reads this key as a point by its code.
            key = stroke(vk::OEM_PERIOD, shift ? '.' : ';');
        } else {
            // Every other character, '\n' included, becomes Enter with a carriage return, so
            // callers end their text with "\n" to close the field.
            key = stroke(vk::RETURN, '\r');
        }
        // In shifted mode each key gets its own Shift press before it and release after it, e.g.
        // "12" gives Shift down, 1, Shift up, Shift down, 2, Shift up.
        events = events + (shift ? Events{down(SHIFT)} + key + Events{up(SHIFT)} : key);
    }
    return events;
}

Events french(const char* s) {
    return french(s, false);
}
Events french_shifted(const char* s) {
    return french(s, true);
}

// The French dead "^" key pressed and released, then the key `key` pressed
// with the character `character`: the console sends that key's press twice,
// first with the accent, then with its own character.
Events after_dead_accent(uint16_t key, char character) {
    // The dead key itself carries no character; the next key then arrives as two presses and one
    // release, which is what the dead_accent cases expect to type a single character.
    return stroke(OEM_6, 0) + Events{down(key, '^'), down(key, character), up(key, character)};
}

// Alt held alone while the keypad keys are typed, then released with the
// character they composed, as the console sends it.
Events alt_keypad(const std::vector<uint16_t>& keypad, char composed, uint8_t modifiers) {
    // Every event up to the release of Alt carries the given modifiers; only that release brings
    // the composed character, so nothing composed is seen before it.
    Events events{with(down(vk::MENU), modifiers)};
    for (uint16_t key : keypad)
        events = events + Events{with(down(key), modifiers), with(up(key), modifiers)};
    return events + Events{up(vk::MENU, composed)};
}

// Plain Alt; the AltGr case passes ALT together with CONTROL, where the expected result is the
// keypad digits typed as digits instead of a composed character.
Events alt_keypad(const std::vector<uint16_t>& keypad, char composed) {
    return alt_keypad(keypad, composed, modifier::ALT);
}

// Parameterised over FieldCase; each instance runs ResultTextAndPause once.
class NumberField : public testing::TestWithParam<FieldCase> {};

TEST_P(NumberField, ResultTextAndPause) {
    const FieldCase& c = GetParam();
    ScriptedConsole console;
    console.queue_events(c.events);
    // The buffer is filled with 'x' and terminated at index 10, so a field that leaves characters
    // unwritten or unterminated fails the EXPECT_STREQ against c.text.
    char text[11];
    std::memset(text, 'x', sizeof text);
    text[10] = 0;
    EXPECT_EQ(read_number_field(console, entry_field(c.kind), text), c.result);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(console.slept_ms, c.slept_ms);
}

// Only refusals after Enter sleep; aborts by key expect 0, so slept_ms separates the two -1
// outcomes.
const int REFUSED = 4000;  // the error line's pause

// The bounds cases show inclusive ranges: Z start -40 to 200, heat 170 to 270, speed 80 to 600,
// with one step past each refused. "-", "." and "-." alone pass in the Z field, while a minus or
// point in heat or speed aborts with no pause. A comma is stored as a point. After ten characters
// the eleventh starts the text again, so "12345678901" leaves "1". Each case's name becomes its
// test name through the lambda at the end.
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
        FieldCase{"keypad", FIELD_Z_START,
                  keys({vk::SUBTRACT, vk::NUMPAD_0 + 1, vk::DECIMAL, vk::NUMPAD_0 + 5, vk::RETURN}),
                  1, "-1.5", 0},
        // Every keypad digit types its own.
        FieldCase{"keypad_digits_0_to_4", FIELD_Z_START,
                  keys({vk::NUMPAD_0, vk::NUMPAD_0 + 1, vk::NUMPAD_0 + 2, vk::NUMPAD_0 + 3,
                        vk::NUMPAD_0 + 4, vk::RETURN}),
                  -1, "01234", REFUSED},
        FieldCase{"keypad_digits_5_to_9", FIELD_Z_START,
                  keys({vk::NUMPAD_0 + 5, vk::NUMPAD_0 + 6, vk::NUMPAD_0 + 7, vk::NUMPAD_0 + 8,
                        vk::NUMPAD_0 + 9, vk::RETURN}),
                  -1, "56789", REFUSED},
        FieldCase{"minus_aborts_heat", FIELD_HEAT_TEMP, typed("2-"), -1, "2", 0},
        FieldCase{"point_aborts_speed", FIELD_SPEED, typed("3."), -1, "3", 0},
        FieldCase{"comma_aborts_speed", FIELD_SPEED, typed(","), -1, "", 0},
        FieldCase{"keypad_decimal_aborts_heat", FIELD_HEAT_TEMP, keys({vk::DECIMAL}), -1, "", 0},
        FieldCase{"keypad_minus_aborts_speed", FIELD_SPEED, keys({vk::SUBTRACT}), -1, "", 0},
        FieldCase{"backspace_aborts", FIELD_Z_START, typed("12") + keys({vk::BACK}), -1, "12", 0},
        FieldCase{"delete_aborts", FIELD_SPEED, typed("3") + keys({vk::DELETE_KEY}), -1, "3", 0},
        FieldCase{"clear_aborts", FIELD_HEAT_TEMP, keys({vk::CLEAR}), -1, "", 0},
        FieldCase{"cancel_aborts", FIELD_Z_START, keys({vk::CANCEL}), -1, "", 0},
        FieldCase{"oem_reset_aborts", FIELD_Z_START, keys({vk::OEM_RESET}), -1, "", 0},
        FieldCase{"oem_clear_aborts", FIELD_Z_START, keys({vk::OEM_CLEAR}), -1, "", 0},
        FieldCase{"eleventh_key_starts_over", FIELD_Z_START, typed("12345678901\n"), 1, "1", 0},
        FieldCase{"shift_with_digit", FIELD_SPEED,
                  keys({SHIFT, vk::DIGIT_0 + 3, SHIFT}) + typed("00\n"), 1, "300", 0},
        FieldCase{"letters_do_nothing", FIELD_SPEED,
                  keys({vk::LETTER_A, vk::DIGIT_0 + 8, vk::SPACE, vk::DIGIT_0}) + ENTER, 1, "80",
                  0},
        // A French keyboard: the top row gives its digits by their keys with or
        // without Shift, and the key whose character is "-" gives the minus.
        FieldCase{"french_minus_zero_point_three", FIELD_Z_START, french("-0.3\n"), 1, "-0.3", 0},
        FieldCase{"french_top_row", FIELD_Z_START, french("123457890\n"), -1, "123457890", REFUSED},
        FieldCase{"french_shifted", FIELD_Z_START, french_shifted("-34.01\n"), 1, "-34.01", 0},
        FieldCase{"french_shifted_heat", FIELD_HEAT_TEMP, french_shifted("267\n"), 1, "267", 0},
        FieldCase{"french_shifted_speed", FIELD_SPEED, french_shifted("589\n"), 1, "589", 0},
        FieldCase{"french_heat", FIELD_HEAT_TEMP, french("210\n"), 1, "210", 0},
        // Its 6 key types "-" only where a minus can stand, first in the height
        // field; elsewhere it is the 6 of the key-code rule.
        FieldCase{"french_six_in_heat", FIELD_HEAT_TEMP, french("2-0\n"), 1, "260", 0},
        FieldCase{"french_six_first_in_speed", FIELD_SPEED, french("-00\n"), 1, "600", 0},
        FieldCase{"french_six_after_a_digit", FIELD_Z_START, french("1-\n"), 1, "16", 0},
        FieldCase{"french_six_after_a_minus", FIELD_Z_START, french("--\n"), 1, "-6", 0},
        FieldCase{"us_minus_key_aborts_heat", FIELD_HEAT_TEMP,
                  typed("2") + stroke(vk::OEM_MINUS, '-'), -1, "2", 0},
        FieldCase{"french_keypad", FIELD_Z_START,
                  stroke(vk::SUBTRACT, '-') + stroke(vk::NUMPAD_0 + 4, '4') +
                      stroke(vk::DECIMAL, '.') + stroke(vk::NUMPAD_0, '0') + french("\n"),
                  1, "-4.0", 0},
        // An entry character decides on any key but the abort keys and Enter.
        FieldCase{"character_sent_without_key", FIELD_Z_START,
                  stroke(PACKET, '-') + stroke(PACKET, '7') + stroke(PACKET, ',') +
                      stroke(PACKET, '5') + ENTER,
                  1, "-7.5", 0},
        FieldCase{"digit_of_another_key", FIELD_Z_START,
                  stroke(vk::DIGIT_0 + 2, '7') + stroke(vk::LETTER_A, '5') + typed("\n"), 1, "75",
                  0},
        FieldCase{"point_of_another_key", FIELD_Z_START,
                  typed("1") + stroke(OEM_2, '.') + typed("5\n"), 1, "1.5", 0},
        // Where the character cannot stand, the key's code decides.
        FieldCase{"point_of_another_key_in_speed", FIELD_SPEED,
                  typed("3") + stroke(OEM_2, '.') + typed("00\n"), 1, "300", 0},
        FieldCase{"second_point_of_another_key", FIELD_Z_START,
                  typed("1") + stroke(OEM_2, '.') + stroke(OEM_2, '.') + typed("5\n"), 1, "1.5", 0},
        FieldCase{"minus_sent_without_key_after_a_digit", FIELD_Z_START,
                  typed("4") + stroke(PACKET, '-') + typed("2\n"), 1, "42", 0},
        // A dead key's accent sent before the next key's own character: one
        // key press, one character.
        FieldCase{"dead_accent_then_shifted_digit", FIELD_Z_START,
                  Events{down(SHIFT)} + after_dead_accent(vk::DIGIT_0 + 1, '1') +
                      Events{up(SHIFT)} + ENTER,
                  1, "1", 0},
        FieldCase{"dead_accent_then_digit_key", FIELD_HEAT_TEMP,
                  typed("2") + after_dead_accent(vk::DIGIT_0 + 5, '(') + typed("5\n"), 1, "255", 0},
        FieldCase{"dead_accent_then_minus_first", FIELD_Z_START,
                  after_dead_accent(vk::DIGIT_0 + 6, '-') + typed("5\n"), 1, "-5", 0},
        FieldCase{"held_digit_key_repeats", FIELD_SPEED,
                  Events{down(vk::DIGIT_0 + 2, '\xE9'), down(vk::DIGIT_0 + 2, '\xE9'),
                         down(vk::DIGIT_0 + 2, '\xE9'), up(vk::DIGIT_0 + 2, '\xE9')} +
                      ENTER,
                  1, "222", 0},
        FieldCase{"digit_keys_rolled_over", FIELD_SPEED,
                  Events{down(vk::DIGIT_0 + 2, '\xE9'), down(vk::DIGIT_0 + 3, '"'),
                         up(vk::DIGIT_0 + 2, '\xE9'), up(vk::DIGIT_0 + 3, '"'),
                         down(vk::DIGIT_0, '\xE0'), down(vk::RETURN, '\r')},
                  1, "230", 0},
        // Alt alone with keypad digits composes a character, which types when
        // it is an entry character that can stand there.
        FieldCase{"alt_keypad_composes_minus", FIELD_Z_START,
                  alt_keypad({vk::NUMPAD_0 + 4, vk::NUMPAD_0 + 5}, '-') + typed("5\n"), 1, "-5", 0},
        FieldCase{"alt_keypad_num_lock_off", FIELD_Z_START,
                  alt_keypad({LEFT, vk::CLEAR}, '-') + typed("5\n"), 1, "-5", 0},
        FieldCase{"alt_keypad_composes_digit", FIELD_SPEED,
                  alt_keypad({vk::NUMPAD_0 + 5, vk::NUMPAD_0 + 1}, '3') + typed("00\n"), 1, "300",
                  0},
        FieldCase{
            "alt_keypad_minus_in_heat", FIELD_HEAT_TEMP,
            typed("2") + alt_keypad({vk::NUMPAD_0 + 4, vk::NUMPAD_0 + 5}, '-') + typed("10\n"), 1,
            "210", 0},
        FieldCase{"alt_keypad_letter", FIELD_SPEED,
                  alt_keypad({vk::NUMPAD_0 + 6, vk::NUMPAD_0 + 5}, 'A') + typed("80\n"), 1, "80",
                  0},
        FieldCase{"alt_with_top_row_digits", FIELD_SPEED,
                  alt_keypad({vk::DIGIT_0 + 4, vk::DIGIT_0 + 5}, 0) + typed("0\n"), 1, "450", 0},
        FieldCase{
            "altgr_with_keypad_digits", FIELD_SPEED,
            alt_keypad({vk::NUMPAD_0 + 4, vk::NUMPAD_0 + 5}, 0, modifier::ALT | modifier::CONTROL) +
                typed("0\n"),
            1, "450", 0},
        FieldCase{"minus_of_the_comma_key_aborts_heat", FIELD_HEAT_TEMP, stroke(vk::OEM_COMMA, '-'),
                  -1, "", 0},
        FieldCase{"minus_key_typing_another_character_aborts_heat", FIELD_HEAT_TEMP,
                  typed("2") + stroke(vk::OEM_MINUS, ')') + typed("00\n"), -1, "2", 0},
        FieldCase{"delete_with_a_point_aborts", FIELD_Z_START,
                  typed("1") + stroke(vk::DELETE_KEY, '.'), -1, "1", 0},
        FieldCase{"backspace_with_a_digit_aborts", FIELD_SPEED, typed("3") + stroke(vk::BACK, '5'),
                  -1, "3", 0},
        FieldCase{"cancel_with_a_digit_aborts", FIELD_Z_START, stroke(vk::CANCEL, '3'), -1, "", 0},
        FieldCase{"enter_with_a_digit_is_enter", FIELD_SPEED,
                  typed("300") + stroke(vk::RETURN, '5'), 1, "300", 0},
        FieldCase{"releases_type_nothing", FIELD_Z_START,
                  Events{up(vk::DIGIT_0 + 6, '-'), up(PACKET, '4'), up(vk::DIGIT_0 + 1)} + ENTER, 1,
                  "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
