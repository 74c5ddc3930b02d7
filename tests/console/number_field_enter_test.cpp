#include "console/number_field.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "key_events.h"
#include "support/screen_text.h"
#include "support/scripted_console.h"

namespace {

// Reads of one or more events.
using Reads = std::vector<Events>;

Reads apart(const Events& events) {
    Reads reads;
    for (const KeyEvent& event : events) reads.push_back({event});
    return reads;
}

Reads operator+(Reads a, const Reads& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Events as text: the virtual key in hex, "v" pressed or "^" released.
std::string describe(const Events& events) {
    std::string text;
    char event[16];
    for (const KeyEvent& e : events) {
        std::snprintf(event, sizeof event, "%x%s ", e.virtual_key, e.key_down ? "v" : "^");
        text += event;
    }
    return text;
}

// Enter ends the field with its press; its release is taken out of the queue
// and nothing else in its place, and a release of an Enter the field did not
// see pressed ends nothing.
struct EnterCase {
    const char* name;
    FieldKind kind;
    Reads reads;
    int result;
    const char* text;
    Events left;  // what the next reads get after the field
};

class NumberFieldEnter : public testing::TestWithParam<EnterCase> {};

TEST_P(NumberFieldEnter, EndsTheFieldAndTakesItsRelease) {
    const EnterCase& c = GetParam();
    ScriptedConsole console;
    for (const Events& read : c.reads) console.queue_read(read);
    char text[11] = {};
    EXPECT_EQ(read_number_field(console, entry_field(c.kind), text), c.result);
    EXPECT_STREQ(text, c.text);
    Events left;
    KeyEvent event;
    while (console.read_events(&event, 1) == 1) left.push_back(event);
    EXPECT_EQ(describe(left), describe(c.left));
}

const KeyEvent ENTER_DOWN = down(vk::RETURN, '\r');
const KeyEvent ENTER_UP = up(vk::RETURN, '\r');
constexpr uint16_t KEY_2 = vk::DIGIT_0 + 2;

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFieldEnter,
    testing::Values(
        // The release of the Enter that started the tool, after the flush.
        EnterCase{"release_alone_at_the_start",
                  FIELD_Z_START,
                  apart(Events{ENTER_UP} + typed("12\n")),
                  1,
                  "12",
                  {}},
        EnterCase{"release_alone_at_the_start_of_heat",
                  FIELD_HEAT_TEMP,
                  apart(Events{ENTER_UP} + typed("210\n")),
                  1,
                  "210",
                  {}},
        // A key typed before the release ends the wait for it: it and what
        // follows are the next field's.
        EnterCase{"rollover", FIELD_HEAT_TEMP,
                  apart(typed("210") + Events{ENTER_DOWN, down(KEY_2), ENTER_UP, up(KEY_2)}), 1,
                  "210", Events{down(KEY_2), ENTER_UP, up(KEY_2)}},
        EnterCase{"keys_typed_before_the_release", FIELD_SPEED,
                  apart(typed("300") +
                        Events{ENTER_DOWN, down(KEY_2), up(KEY_2), down(vk::BACK), ENTER_UP} +
                        typed("6")),
                  1, "300", Events{down(KEY_2), up(KEY_2), down(vk::BACK), ENTER_UP} + typed("6")},
        EnterCase{"release_never_comes_keys_typed_after", FIELD_Z_START,
                  apart(typed("5") + Events{ENTER_DOWN, ENTER_DOWN} + typed("21")), 1, "5",
                  typed("21")},
        EnterCase{
            "releases_of_other_keys_skipped", FIELD_Z_START,
            apart(typed("5") + Events{down(KEY_2), ENTER_DOWN, up(KEY_2), ENTER_UP} + typed("7")),
            1, "52", typed("7")},
        // Carriage return sent without a key of its own is Enter.
        EnterCase{"return_sent_as_packet", FIELD_Z_START,
                  apart(typed("12") + Events{down(PACKET, '\r'), up(PACKET, '\r')} + typed("9")), 1,
                  "12", typed("9")},
        EnterCase{"return_sent_without_key", FIELD_SPEED,
                  apart(typed("300") + Events{down(0, '\r'), up(0, '\r')} + typed("9")), 1, "300",
                  typed("9")},
        EnterCase{
            "enter_held_repeats", FIELD_Z_START,
            apart(typed("5") + Events{ENTER_DOWN, ENTER_DOWN, ENTER_DOWN, ENTER_UP} + typed("7")),
            1, "5", typed("7")},
        // The press of Enter dropped with the first event of a read: its
        // release ends the field, and is not waited for again.
        EnterCase{"press_dropped_in_a_read", FIELD_Z_START,
                  Reads{{down(vk::DIGIT_0 + 1)}, {down(KEY_2), ENTER_DOWN}, {ENTER_UP}} +
                      apart(typed("9")),
                  1, "12", typed("9")},
        EnterCase{
            "press_and_release_dropped_in_a_read",
            FIELD_Z_START,
            Reads{{down(vk::DIGIT_0 + 1), ENTER_DOWN, ENTER_UP}, {ENTER_UP}} + apart(typed("2\n")),
            1,
            "12",
            {}},
        EnterCase{"release_never_comes",
                  FIELD_Z_START,
                  apart(typed("5") + Events{ENTER_DOWN}),
                  1,
                  "5",
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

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
        EXPECT_EQ(text_at(console.screen(), f.first_column - 1, f.row, 5), " 210 ") << f.kind;
    }
}

TEST(NumberFieldScreen, TenthCharacterBlanksTheFieldAndTheEleventhStartsAgain) {
    ScriptedConsole console;
    console.clear_screen();
    console.queue_text("1234567890");
    console.queue_text("5");
    char text[11] = {};
    read_number_field(console, entry_field(FIELD_Z_START), text);  // input ends: aborted
    EXPECT_EQ(text_at(console.screen(), 81, 16, 10), "5         ");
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
    EXPECT_EQ(text_at(console.screen_during_sleep, 4, 14, 39),
              "Erreur:           nombre entr\xE9 invalide");
    EXPECT_EQ(text_at(console.screen(), 4, 14, 39), std::string(30, ' ') + " invalide");
}

}  // namespace
