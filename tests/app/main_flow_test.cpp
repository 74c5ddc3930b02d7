#include "app/main_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_flow_fixture.h"
#include "console/entry_fields.h"
#include "platform/terminal/terminal_text.h"
#include "support/screen_text.h"
#include "support/scripted_console.h"

// The screen run: the values typed, the lines into the file and onto the
// screen, the completion and the final key.

namespace fs = std::filesystem;

namespace {

TEST_F(MainFlow, LinesGoToTheFileAndTheEndMarkerDoesNot) {
    write_old();
    type_valid_entries();
    console.after_flush().queue_text("x");  // the final key, typed during the run
    ScriptedGenerator g;
    g.lines = {"G90\n", "G1 F300 Z0.000\n", "M106 S210\n"};
    FlowResult result = run(g);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(read_file(settings.output_path), "G90\nG1 F300 Z0.000\nM106 S210\n");
    ASSERT_TRUE(g.finished());
    EXPECT_EQ(*g.results, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(console.title, "Tolvarinecraft | Norva");
    EXPECT_FALSE(console.cursor_visible);
    EXPECT_EQ(console.key_wait_reads, 1) << "one wait, ended by the first key";
    const ScreenBuffer& s = console.screen();
    EXPECT_EQ(text_at(s, 22, 13, 63), "M106 S210" + std::string(54, ' '));
    EXPECT_EQ(text_at(s, 4, 15, 53),
              "Fichier cr\xE9\xE9:     zadudo0.g (dans r\xE9pertoire courant)");
    // The print summary inside the frame, below the prompts, from the speed typed.
    const std::string filament = "Filament:         44,21 m (environ 132 g de PLA 1,75 mm)";
    const std::string duration =
        "Dur\xE9"
        "e minimale:   21 h 52 min \xE0 F300 (sans acc\xE9l\xE9rations)";
    EXPECT_EQ(text_at(s, 0, 19, 118),
              "    " + filament + std::string(118 - 4 - filament.size(), ' '));
    EXPECT_EQ(text_at(s, 0, 20, 118),
              "    " + duration + std::string(118 - 4 - duration.size(), ' '));
    for (int column = 4; column < 4 + static_cast<int>(duration.size()); ++column) {
        EXPECT_EQ(s.cell(column, 19).attribute, TEXT_ATTRIBUTE) << column;
        EXPECT_EQ(s.cell(column, 20).attribute, TEXT_ATTRIBUTE) << column;
    }
    EXPECT_EQ(s.cell(1, 19).attribute, TEXT_ATTRIBUTE | GRID_LVERTICAL) << "frame kept";
    EXPECT_EQ(s.cell(118, 20).attribute, TEXT_ATTRIBUTE | GRID_RVERTICAL) << "frame kept";
    EXPECT_EQ(std::vector<std::string>(result.summary.begin(), result.summary.begin() + 2),
              (std::vector<std::string>{terminal_text(filament), terminal_text(duration)}));
    EXPECT_EQ(result.summary.size(), 3u) << "the footprint, in the result only";
    EXPECT_EQ(s.cell(4, 21).attribute, TEXT_ATTRIBUTE | GRID_HORIZONTAL) << "frame kept";
    EXPECT_EQ(result.written_path, path_text(fs::canonical(dir) / "zadudo0.g"));
    EXPECT_EQ(text_at(s, 22, 14, 3), "|=|");  // one mark on the first line, then the closing bar
    EXPECT_EQ(text_at(s, 81, 16, 1), "0");
    EXPECT_EQ(text_at(s, 87, 17, 3), "210");
    EXPECT_EQ(text_at(s, 79, 18, 3), "300");
    EXPECT_EQ(text_at(s, 4, 18, 73),
              "Entrez valeur vitesse d'impression (300 fortement conseill\xE9 maximum 600):");
}

TEST_F(MainFlow, LineLongerThanOneReadIsOneLineWithOneAcknowledgement) {
    type_valid_entries();
    const std::string long_line =
        "; With z_start: -0.0000001 heat temp: 0000000210 speed: 0000000300\n";
    ASSERT_EQ(long_line.size(), 67u);
    ScriptedGenerator g;
    g.lines = {"; Generated\n", long_line, "G90\n"};
    FlowResult result = run(g);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(settings.output_path), "; Generated\n" + long_line + "G90\n");
    ASSERT_TRUE(g.finished());
    EXPECT_EQ(*g.results, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(MainFlow, AnAbortInTheThirdEntryAsksForTheFirstAgain) {
    console.type_after_flush({"1\n", "200\n"});
    console.queue_keys({vk::BACK});
    console.type_after_flush({"2\n", "210\n", "300\n"});
    ScriptedGenerator g;
    EXPECT_EQ(run(g).exit_code, 0);
    ASSERT_TRUE(g.finished());
    EXPECT_STREQ(g.texts_seen->z_start_text, "2");
    EXPECT_STREQ(g.texts_seen->heat_temp_text, "210");
    EXPECT_STREQ(g.texts_seen->speed_text, "300");
    EXPECT_EQ(console.slept_ms, 0);
}

// An operator who waits for each prompt to show before typing loses no key.
TEST_F(MainFlow, KeysTypedOnceAPromptShowsAreKept) {
    const char* typed[] = {"0\n", "210\n", "300\n"};
    for (size_t i = 0; i < std::size(ENTRY_FIELDS); ++i) {
        const EntryField& field = ENTRY_FIELDS[i];
        console.once_shown(LABEL_COLUMN, field.row, std::string(field.prompt)).queue_text(typed[i]);
    }
    ScriptedGenerator g;
    expect_made_from(run(g), g, "0", "210", "300");
}

// Keys typed ahead, as fast as a paste or a remote tool sends them: from the
// screen's first prompt on, every key is the field's being typed, the keys
// after a field's Enter the next field's; a screen that starts over (after an
// abort, after the error line) drops the keys typed before it.
struct TypeAheadCase {
    const char* name;
    std::function<void(ScriptedConsole&)> type;
    // The texts the run is made from; none when input ends on the screen.
    const char* z_start;
    const char* heat_temp;
    const char* speed;
    int slept_ms;
};

class MainFlowTypeAhead : public MainFlow, public testing::WithParamInterface<TypeAheadCase> {};

TEST_P(MainFlowTypeAhead, EveryKeyIsTheFieldsItWasTypedFor) {
    const TypeAheadCase& c = GetParam();
    c.type(console);
    ScriptedGenerator g;
    const FlowResult result = run(g);
    EXPECT_EQ(console.slept_ms, c.slept_ms);
    if (!c.z_start) {
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.message, "Standard input closed.\n");
        return;
    }
    expect_made_from(result, g, c.z_start, c.heat_temp, c.speed);
}

const KeyEvent ENTER_DOWN{vk::RETURN, true};
const KeyEvent ENTER_UP{vk::RETURN, false};
const KeyEvent ONE_DOWN{vk::DIGIT_0 + 1, true};
const KeyEvent ONE_UP{vk::DIGIT_0 + 1, false};

INSTANTIATE_TEST_SUITE_P(
    Cases, MainFlowTypeAhead,
    testing::Values(
        TypeAheadCase{"three_values_in_one_go",
                      [](ScriptedConsole& c) { c.after_flush().queue_text("12\n210\n300\n"); },
                      "12", "210", "300", 0},
        // The release of the Enter that ended the temperature and the press
        // of the speed's first digit wait together.
        TypeAheadCase{"release_of_enter_then_the_next_key",
                      [](ScriptedConsole& c) {
                          c.after_flush().queue_text("0\n210");
                          c.queue_events({ENTER_DOWN, ENTER_UP, ONE_DOWN, ONE_UP});
                          c.queue_text("80\n");
                      },
                      "0", "210", "180", 0},
        TypeAheadCase{"next_key_pressed_before_the_release_of_enter",
                      [](ScriptedConsole& c) {
                          c.after_flush().queue_text("0\n210");
                          c.queue_events({ENTER_DOWN, ONE_DOWN, ENTER_UP, ONE_UP});
                          c.queue_text("80\n");
                      },
                      "0", "210", "180", 0},
        TypeAheadCase{"keys_typed_before_the_screen_dropped",
                      [](ScriptedConsole& c) {
                          c.queue_text("5");
                          c.after_flush().queue_text("0\n210\n300\n");
                      },
                      "0", "210", "300", 0},
        // "300" typed on after a refused temperature, during the error line.
        TypeAheadCase{"keys_typed_after_a_refused_value_dropped",
                      [](ScriptedConsole& c) {
                          c.after_flush().queue_text("1\n169\n300\n");
                          c.after_flush().queue_text("2\n170\n80\n");
                      },
                      "2", "170", "80", 4000},
        TypeAheadCase{"keys_typed_after_an_abort_dropped",
                      [](ScriptedConsole& c) {
                          c.after_flush().queue_text("1\n2");
                          c.queue_keys({vk::BACK});
                          c.queue_text("10\n300\n");
                          c.after_flush().queue_text("3\n220\n400\n");
                      },
                      "3", "220", "400", 0},
        TypeAheadCase{"a_value_missing_when_input_ends",
                      [](ScriptedConsole& c) { c.after_flush().queue_text("0\n210\n30"); }, nullptr,
                      nullptr, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Presses without releases, as some remote tools send them: each Enter's
// release never comes, and the keys typed after it are the next field's.
TEST_F(MainFlow, EnterWithoutItsReleaseLosesNoKey) {
    std::vector<KeyEvent> presses;
    for (const char* c = "16\n210\n300\n"; *c; ++c) presses.push_back({key_for(*c), true});
    console.after_flush().queue_events(presses);
    console.after_flush().queue_text("x");
    ScriptedGenerator g;
    expect_made_from(run(g), g, "16", "210", "300");
}

// A key typed before the release of the last Enter is not the final key.
TEST_F(MainFlow, AKeyRolledOverTheLastEnterDoesNotEndTheFinalWait) {
    console.type_after_flush({"0\n", "210\n"});
    console.queue_events({{key_for('3'), true},
                          {key_for('0'), true},
                          {key_for('0'), true},
                          {vk::RETURN, true},
                          {key_for('7'), true}});
    console.after_flush().queue_text("x");
    ScriptedGenerator g;
    ASSERT_EQ(run(g).exit_code, 0);
    EXPECT_STREQ(g.texts_seen->speed_text, "300");
    KeyEvent left;
    ASSERT_EQ(console.read_events(&left, 1), 1);
    EXPECT_EQ(left.virtual_key, key_for('x'));
    EXPECT_FALSE(left.key_down);  // the wait took the press of "x"
}

TEST_F(MainFlow, ARefusedSecondEntryShowsTheErrorAndStartsOver) {
    console.type_after_flush({"1\n", "169\n"});
    console.type_after_flush({"-5\n", "170\n", "80\n"});
    ScriptedGenerator g;
    EXPECT_EQ(run(g).exit_code, 0);
    EXPECT_EQ(console.slept_ms, 4000);
    ASSERT_TRUE(g.finished());
    EXPECT_STREQ(g.texts_seen->z_start_text, "-5");
    EXPECT_STREQ(g.texts_seen->speed_text, "80");
    // The screen was cleared after the refusal: no trace of the first "1" beyond the new text.
    EXPECT_EQ(text_at(console.screen(), 81, 16, 3), "-5 ");
}

}  // namespace
