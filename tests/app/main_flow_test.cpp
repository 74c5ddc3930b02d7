/*
 * Tests the entry-screen and scripted generation flows end to end: a ScriptedConsole plays keys
 * into the entry screen, a ScriptedGenerator runs as the generator thread and sends lines through
 * a named pipe, and each test checks the output file, screen cells and the FlowResult. The
 * MainFlow fixture owns a temporary folder, the settings and the console. Its run() installs the
 * generator's procedure in the settings before calling run_main_flow, so each case arranges keys,
 * files or the pipe beforehand. The flow does not join the generator thread, so the generator's
 * records live behind shared pointers and are read only after finished() returns true.
 * Parameterized suites cover type-ahead timing and failures that must leave the old file
 * untouched. ScriptedFlow repeats generation from given texts, with a counting progress view.
 */
#include "app/main_flow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>

#include "console/entry_fields.h"
#include "platform/process/termination.h"
#include "platform/terminal/terminal_text.h"
#include "support/death_trace.h"
#include "support/message_language.h"
#include "support/redirected_text.h"
#include "support/screen_text.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include "platform/terminal/win32/console_control.h"
#else
#include <signal.h>
#endif

namespace fs = std::filesystem;

namespace {

// A generator that sends the given lines, then the end marker, and keeps what it
// saw. The main flow never waits for its thread, so what it records is read only
// after finished() has seen the thread's procedure return.
struct ScriptedGenerator {
    // Lines sent in order, each through send_line; the end marker follows them unless
    // close_before_end is set.
    std::vector<std::string> lines;
    // When true, send_all returns 0 after the lines without sending the end marker, so the flow
    // sees the generator stop mid-run.
    bool close_before_end = false;
    // When false, send_all returns -1 without opening the pipe, like a generator that cannot
    // connect.
    bool open_channel = true;
    // These are shared pointers because procedure() copies this object into its lambda; the copy's
    // writes then land where the test reads them.
    std::shared_ptr<EntryTexts> texts_seen = std::make_shared<EntryTexts>();
    std::shared_ptr<BedCentre> centre_seen = std::make_shared<BedCentre>();
    std::shared_ptr<std::vector<int>> results = std::make_shared<std::vector<int>>();
    std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
    // Taken once at construction, since a promise gives up its future only once; it is shared so
    // that finished() stays const and can be called again.
    std::shared_future<void> done_future = done->get_future().share();

    std::function<int(GeneratorJob&)> procedure() const {
        // Captured by copy because the thread may still run after the test's generator goes out of
        // scope; only the shared pointers join the two.
        return [*this](GeneratorJob& job) {
            const int result = send_all(job);
            // Set after send_all returns, so a ready future means every record is already written.
            done->set_value();
            return result;
        };
    }

    // Waits for the generator thread's procedure to return; false after 10 s,
    // so that a hang fails the test instead of stopping the suite.
    bool finished() const {
        return done_future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }

private:
    // Texts and centre are recorded first, so cases that never reach the pipe still show what the
    // generator was given.
    int send_all(GeneratorJob& job) const {
        *texts_seen = job.texts;
        *centre_seen = job.centre;
        if (!open_channel) return -1;
        PipeHandle channel = open_thread_pipe(job.pipe_name.c_str());
        if (!channel.valid()) return -1;
        // Each send's result is kept; three lines plus the end marker, each acknowledged, give {1,
        // 1, 1, 1}.
        for (const std::string& line : lines) results->push_back(send_line(channel, line.c_str()));
        if (close_before_end) return 0;
        results->push_back(send_line(channel, END_MARKER));
        return 0;
    }
};

struct MainFlow : testing::Test {
    void SetUp() override {
        // The output goes inside the fixture's temporary folder, so entries() counts it together
        // with any temporary file left beside it.
        settings.output_path = path_text(dir / "zadudo0.g");
        // The pipe name carries the test's name, so one case never meets another case's pipe.
        settings.pipe_name = std::string("\\\\.\\pipe\\flow_") +
                             testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    // Each call replaces the settings' generator, so a fixture can run twice with different
    // generators.
    FlowResult run(const ScriptedGenerator& generator) {
        settings.generator = generator.procedure();
        return run_main_flow(console, termination, settings);
    }
    // One text per entry field: height 0, temperature 210, speed 300.
    void type_valid_entries() { console.type_after_flush({"0\n", "210\n", "300\n"}); }
    // The run ended well, with the object generated from these three texts.
    static void expect_made_from(const FlowResult& result, const ScriptedGenerator& g,
                                 const char* z_start, const char* heat_temp, const char* speed) {
        // These are assertions, so a failed run stops here before texts are read from a generator
        // whose thread never finished.
        ASSERT_EQ(result.exit_code, 0) << result.message;
        ASSERT_TRUE(g.finished());
        EXPECT_STREQ(g.texts_seen->z_start_text, z_start);
        EXPECT_STREQ(g.texts_seen->heat_temp_text, heat_temp);
        EXPECT_STREQ(g.texts_seen->speed_text, speed);
    }
    // Puts a known old file at the output path; failures must leave "old\n" in place, while a
    // success replaces it.
    void write_old() { std::ofstream(settings.output_path, std::ios::binary) << "old\n"; }
    size_t entries() const { return temp.entries(); }

    // Declared before dir because dir is initialized from temp.path(), and members initialize in
    // declaration order.
    TempDir temp;
    fs::path dir = temp.path();
    FlowSettings settings;
    Termination termination;
    ScriptedConsole console;
    // Held by the fixture so that the taken pipe stays open through run() and closes only when the
    // test ends.
    PipeHandle squatter;  // holds the pipe's name when a case takes it first
};

TEST_F(MainFlow, LinesGoToTheFileAndTheEndMarkerDoesNot) {
    write_old();
    type_valid_entries();
    console.after_flush().queue_text("x");  // the final key, typed during the run
    ScriptedGenerator g;
    g.lines = {"G90\n", "G1 F300 Z0.000\n", "M106 S210\n"};
    FlowResult result = run(g);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.message, "");
    // Only the three lines reach the file, and the old content is replaced rather than appended
    // to.
    EXPECT_EQ(read_file(settings.output_path), "G90\nG1 F300 Z0.000\nM106 S210\n");
    ASSERT_TRUE(g.finished());
    // Four acknowledgements: one for each line and one for the end marker.
    EXPECT_EQ(*g.results, (std::vector<int>{1, 1, 1, 1}));
    // The folder holds a single entry, the output itself, with no temporary file left over.
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(console.title, "Tolvarinecraft | Norva");
    EXPECT_FALSE(console.cursor_visible);
    EXPECT_EQ(console.key_wait_reads, 1) << "one wait, ended by the first key";
    const ScreenBuffer& s = console.screen();
    // Row 13 shows the last line received, padded with spaces across 63 columns.
    EXPECT_EQ(text_at(s, 22, 13, 63), "M106 S210" + std::string(54, ' '));
    EXPECT_EQ(text_at(s, 4, 15, 53),
              "Fichier cr\xE9\xE9:     zadudo0.g (dans r\xE9pertoire courant)");
    // The print summary inside the frame, below the prompts, from the speed typed.
    const std::string filament = "Filament:         44,21 m (environ 132 g de PLA 1,75 mm)";
    const std::string duration =
        "Dur\xE9"
        "e minimale:   21 h 52 min \xE0 F300 (sans acc\xE9l\xE9rations)";
    // Each summary line starts at column 4, inside the frame, and is padded to the frame's width
    // of 118.
    EXPECT_EQ(text_at(s, 0, 19, 118),
              "    " + filament + std::string(118 - 4 - filament.size(), ' '));
    EXPECT_EQ(text_at(s, 0, 20, 118),
              "    " + duration + std::string(118 - 4 - duration.size(), ' '));
    // The loop spans the longer duration line and checks that both rows carry the plain text
    // attribute over the written text.
    for (int column = 4; column < 4 + static_cast<int>(duration.size()); ++column) {
        EXPECT_EQ(s.cell(column, 19).attribute, TEXT_ATTRIBUTE) << column;
        EXPECT_EQ(s.cell(column, 20).attribute, TEXT_ATTRIBUTE) << column;
    }
    EXPECT_EQ(s.cell(1, 19).attribute, TEXT_ATTRIBUTE | GRID_LVERTICAL) << "frame kept";
    EXPECT_EQ(s.cell(118, 20).attribute, TEXT_ATTRIBUTE | GRID_RVERTICAL) << "frame kept";
    // The result holds the same two lines as the screen, followed by a third line, the footprint.
    EXPECT_EQ(std::vector<std::string>(result.summary.begin(), result.summary.begin() + 2),
              (std::vector<std::string>{filament, duration}));
    EXPECT_EQ(result.summary.size(), 3u) << "the footprint, in the result only";
    EXPECT_EQ(s.cell(4, 21).attribute, TEXT_ATTRIBUTE | GRID_HORIZONTAL) << "frame kept";
    // The expected path is canonical, so a temporary folder reached through a symlink still
    // compares equal.
    EXPECT_EQ(result.written_path, path_text(fs::canonical(dir) / "zadudo0.g"));
    EXPECT_EQ(text_at(s, 22, 14, 3), "|=|");  // one mark on the first line, then the closing bar
    // Each typed value is echoed after its prompt: at column 81 on row 16, column 87 on row 17 and
    // column 79 on row 18.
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
    // Pinning the length keeps this case testing a line longer than one read if the text is ever
    // edited.
    ASSERT_EQ(long_line.size(), 67u);
    ScriptedGenerator g;
    g.lines = {"; Generated\n", long_line, "G90\n"};
    FlowResult result = run(g);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_file(settings.output_path), "; Generated\n" + long_line + "G90\n");
    ASSERT_TRUE(g.finished());
    // Four acknowledgements for three lines and the end marker, so the long line counts as one.
    EXPECT_EQ(*g.results, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(MainFlow, AnAbortInTheThirdEntryAsksForTheFirstAgain) {
    // The first screen gets height 1 and temperature 200, then Backspace on the empty speed field
    // aborts it.
    console.type_after_flush({"1\n", "200\n"});
    console.queue_keys({vk::BACK});
    // The second screen's texts are the ones the generator must receive.
    console.type_after_flush({"2\n", "210\n", "300\n"});
    ScriptedGenerator g;
    EXPECT_EQ(run(g).exit_code, 0);
    ASSERT_TRUE(g.finished());
    EXPECT_STREQ(g.texts_seen->z_start_text, "2");
    EXPECT_STREQ(g.texts_seen->heat_temp_text, "210");
    EXPECT_STREQ(g.texts_seen->speed_text, "300");
    // An abort starts over without the sleep that a refused value causes.
    EXPECT_EQ(console.slept_ms, 0);
}

// An operator who waits for each prompt to show before typing loses no key.
TEST_F(MainFlow, KeysTypedOnceAPromptShowsAreKept) {
    const char* typed[] = {"0\n", "210\n", "300\n"};
    for (size_t i = 0; i < std::size(ENTRY_FIELDS); ++i) {
        const EntryField& field = ENTRY_FIELDS[i];
        // Each text is queued only once its prompt is seen at the label column on its field's row,
        // as an operator waiting for the prompt would type it.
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
    // The instantiation's name function uses this as the generated test's name.
    const char* name;
    // Queues this case's keys on the console before the run.
    std::function<void(ScriptedConsole&)> type;
    // The texts the run is made from; none when input ends on the screen.
    const char* z_start;
    const char* heat_temp;
    const char* speed;
    // The sleep time the console must record: 4000 where a refused value shows the error line,
    // otherwise 0.
    int slept_ms;
};

class MainFlowTypeAhead : public MainFlow, public testing::WithParamInterface<TypeAheadCase> {};

TEST_P(MainFlowTypeAhead, EveryKeyIsTheFieldsItWasTypedFor) {
    const TypeAheadCase& c = GetParam();
    c.type(console);
    ScriptedGenerator g;
    const FlowResult result = run(g);
    EXPECT_EQ(console.slept_ms, c.slept_ms);
    // A null height marks a case whose input ends on the screen; that case must end with exit code
    // 1 and the closed-input message.
    if (!c.z_start) {
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.message, "Standard input closed.\n");
        return;
    }
    expect_made_from(result, g, c.z_start, c.heat_temp, c.speed);
}

// Press and release events for Enter and the digit 1, for cases that set their order by hand.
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
                          // Types height 0 and the temperature's digits; the Enter that ends the
                          // temperature comes from the events below.
                          c.after_flush().queue_text("0\n210");
                          // Enter ends the temperature, the 1 starts the speed, and "80\n"
                          // completes it as 180.
                          c.queue_events({ENTER_DOWN, ENTER_UP, ONE_DOWN, ONE_UP});
                          c.queue_text("80\n");
                      },
                      "0", "210", "180", 0},
        TypeAheadCase{"next_key_pressed_before_the_release_of_enter",
                      [](ScriptedConsole& c) {
                          c.after_flush().queue_text("0\n210");
                          // Here the 1 is pressed before Enter is released, and it must still go
                          // to the speed field.
                          c.queue_events({ENTER_DOWN, ONE_DOWN, ENTER_UP, ONE_UP});
                          c.queue_text("80\n");
                      },
                      "0", "210", "180", 0},
        TypeAheadCase{"keys_typed_before_the_screen_dropped",
                      [](ScriptedConsole& c) {
                          // Queued before any flush, this key comes ahead of the screen and is
                          // dropped, so the height is 0 and not 50.
                          c.queue_text("5");
                          c.after_flush().queue_text("0\n210\n300\n");
                      },
                      "0", "210", "300", 0},
        // "300" typed on after a refused temperature, during the error line.
        TypeAheadCase{"keys_typed_after_a_refused_value_dropped",
                      [](ScriptedConsole& c) {
                          // 169 is refused as a temperature, and the 300 typed after it is dropped
                          // along with that screen.
                          c.after_flush().queue_text("1\n169\n300\n");
                          // The texts queued after the next flush are the ones kept, after the
                          // 4000 ms sleep.
                          c.after_flush().queue_text("2\n170\n80\n");
                      },
                      "2", "170", "80", 4000},
        TypeAheadCase{"keys_typed_after_an_abort_dropped",
                      [](ScriptedConsole& c) {
                          // Backspace after "1\n2" aborts this screen, and the "10\n300\n" typed
                          // after it is dropped with it.
                          c.after_flush().queue_text("1\n2");
                          c.queue_keys({vk::BACK});
                          c.queue_text("10\n300\n");
                          // The new screen takes all three of its values from these texts.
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
    // key_for maps each character, '\n' included, to its key; every event is a press, with no
    // release.
    for (const char* c = "16\n210\n300\n"; *c; ++c) presses.push_back({key_for(*c), true});
    console.after_flush().queue_events(presses);
    console.after_flush().queue_text("x");
    ScriptedGenerator g;
    expect_made_from(run(g), g, "16", "210", "300");
}

// A key typed before the release of the last Enter is not the final key.
TEST_F(MainFlow, AKeyRolledOverTheLastEnterDoesNotEndTheFinalWait) {
    console.type_after_flush({"0\n", "210\n"});
    // Only presses: the speed 300, Enter, then 7 pressed before that Enter's release.
    console.queue_events({{key_for('3'), true},
                          {key_for('0'), true},
                          {key_for('0'), true},
                          {vk::RETURN, true},
                          {key_for('7'), true}});
    console.after_flush().queue_text("x");
    ScriptedGenerator g;
    ASSERT_EQ(run(g).exit_code, 0);
    EXPECT_STREQ(g.texts_seen->speed_text, "300");
    // The single event left after the run shows what the final wait consumed.
    KeyEvent left;
    ASSERT_EQ(console.read_events(&left, 1), 1);
    EXPECT_EQ(left.virtual_key, key_for('x'));
    EXPECT_FALSE(left.key_down);  // the wait took the press of "x"
}

TEST_F(MainFlow, ARefusedSecondEntryShowsTheErrorAndStartsOver) {
    // The temperature 169 is refused, the error line shows and the screen starts over.
    console.type_after_flush({"1\n", "169\n"});
    console.type_after_flush({"-5\n", "170\n", "80\n"});
    ScriptedGenerator g;
    EXPECT_EQ(run(g).exit_code, 0);
    // One sleep, taken while the error line is shown.
    EXPECT_EQ(console.slept_ms, 4000);
    ASSERT_TRUE(g.finished());
    // The second screen's texts reach the generator; the first screen's are dropped.
    EXPECT_STREQ(g.texts_seen->z_start_text, "-5");
    EXPECT_STREQ(g.texts_seen->speed_text, "80");
    // The screen was cleared after the refusal: no trace of the first "1" beyond the new text.
    EXPECT_EQ(text_at(console.screen(), 81, 16, 3), "-5 ");
}

// The system's way of ending a run from outside: Ctrl+C.
void interrupt_from_outside() {
#ifdef _WIN32
    end_on_console_control(0);  // CTRL_C_EVENT
#else
    raise(SIGINT);
#endif
}

// Once the file is in place, an interrupt at the final wait ends it as a key
// does: exit code 0 and the result printed.
TEST_F(MainFlow, AnInterruptAtTheFinalWaitEndsItAsAKeyDoes) {
    // The death test's child writes its standard output to this file, so the parent can read it
    // after the child has exited.
    DeathTrace trace;
    auto child = [&] {
        // Redirects stdout in the child only, so the result printed on exit lands in the trace
        // file.
        if (!std::freopen(path_text(trace.path()).c_str(), "wb", stdout)) std::abort();
        write_old();
        type_valid_entries();
        // Called by the console at the final key wait, so the interrupt arrives only after the
        // file is in place.
        console.on_key_wait = interrupt_from_outside;
        ScriptedGenerator g;
        g.lines = {"G90\n"};
        run(g);
        // Reached only if run() returns; exit code 5 would fail the expected 0, so a pass shows
        // the interrupt ended the process itself.
        std::_Exit(5);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    const std::string text = trace.read();
    // The output must begin with the written label and end with the file name and the three
    // summary lines, each escaped for the terminal and passed through redirected_text.
    const std::string label = redirected_text(terminal_text(WRITTEN_LABEL));
    const std::string summary = redirected_text(
        "zadudo0.g\n" + terminal_text("Filament:         44,21 m (environ 132 g de PLA 1,75 mm)") +
        "\n" +
        terminal_text("Dur\xE9"
                      "e minimale:   21 h 52 min \xE0 F300 (sans acc\xE9l\xE9rations)") +
        "\n" +
        terminal_text("Emprise:          X -90 \xE0 93,8 ; Y -96,4 \xE0 74 ; Z 0 \xE0 194,1 "
                      "(origine au centre du plateau)") +
        "\n");
    EXPECT_EQ(text.substr(0, label.size()), label) << text;
    // Guards the substr below against a text shorter than the summary.
    ASSERT_GE(text.size(), summary.size()) << text;
    EXPECT_EQ(text.substr(text.size() - summary.size()), summary) << text;
}

// A run killed with its temporary file left it behind: the next run removes
// it and says so.
TEST_F(MainFlow, ATemporaryFileThatAKilledRunLeftIsRemovedAndReported) {
    write_old();
    // A leftover temporary file named after the output, holding the 7 bytes of "partial".
    std::ofstream(dir / ".zadudo0.g.visor-tmp-0123abcd", std::ios::binary) << "partial";
    type_valid_entries();
    ScriptedGenerator g;
    g.lines = {"G90\n"};
    FlowResult result = run(g);
    ASSERT_TRUE(g.finished());
    EXPECT_EQ(result.exit_code, 0);
    // The note gives the leftover's size and the canonical folder.
    const std::string note = "Removed a temporary file (7 bytes) that an earlier run left in " +
                             path_text(fs::canonical(dir)) + ".";
    EXPECT_EQ(result.notes, std::vector<std::string>{note});
    // result_text also prints the note on a line of its own.
    EXPECT_NE(result_text(result).find("\n" + note + "\n"), std::string::npos);
    // Only the new output remains: the leftover is gone and no new temporary file is left.
    EXPECT_EQ(entries(), 1u);
}

// A folder that is gone is said before anything is asked.
TEST_F(MainFlow, AFolderThatIsGoneIsSaidBeforeTheEntryScreen) {
    settings.output_path = path_text(dir / "missing" / "zadudo0.g");
    // The run stops before any generator is needed, so a default one is enough.
    FlowResult result = run(ScriptedGenerator{});
    EXPECT_EQ(result.exit_code, 1);
    // Checks only that the message starts with this text; the system's reason after ": " is not
    // compared.
    EXPECT_EQ(
        result.message.rfind("Cannot create a temporary file in " + path_text(dir / "missing") +
                                 " for " + settings.output_path + ": ",
                             0),
        0u)
        << result.message;
    // Row 16 from column 4 is where the first prompt shows, so blanks there mean the entry screen
    // was never drawn.
    EXPECT_EQ(text_at(console.screen(), 4, 16, 6), "      ") << "no prompt shown";
}

TEST_F(MainFlow, EndOfInputOnTheEntryScreen) {
    // The temperature "21" has no Enter when the input runs out.
    console.type_after_flush({"0\n", "21"});
    write_old();
    FlowResult result = run(ScriptedGenerator{});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.message, "Standard input closed.\n");
    // The old file is left exactly as it was.
    EXPECT_EQ(read_file(settings.output_path), "old\n");
}

struct FailureCase {
    const char* name;
    // Changes the fixture or the generator before the run so that the run fails.
    std::function<void(MainFlow&, ScriptedGenerator&)> arrange;
    // The prefix the message must start with; the rest may carry the system's reason.
    const char* message_start;
};

class MainFlowFailures : public MainFlow, public testing::WithParamInterface<FailureCase> {};

TEST_P(MainFlowFailures, ClearMessageNonZeroExitAndTheOldFileIntact) {
    write_old();
    type_valid_entries();
    ScriptedGenerator g;
    g.lines = {"G90\n", "G28\n"};
    // Taken before arrange, which may move the output path, so the old file is checked where it
    // was written.
    const fs::path old_file = settings.output_path;
    GetParam().arrange(*this, g);
    FlowResult result = run(g);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.message.rfind(GetParam().message_start, 0), 0u) << result.message;
    // In every case the failure message ends with a newline.
    EXPECT_EQ(result.message.back(), '\n');
    EXPECT_EQ(read_file(old_file), "old\n");
    EXPECT_EQ(entries(), 1u) << "no temporary file left";
    // A failed run never reaches the final key wait.
    EXPECT_EQ(console.key_wait_reads, 0);
    // On success, row 15 holds the completion line and row 19 the summary; both must stay blank
    // here.
    EXPECT_EQ(text_at(console.screen(), 4, 15, 7), "       ") << "no completion line";
    EXPECT_EQ(text_at(console.screen(), 4, 19, 9), "         ") << "no summary";
    EXPECT_TRUE(result.summary.empty());
    EXPECT_EQ(result.written_path, "");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MainFlowFailures,
    testing::Values(FailureCase{"client_cannot_open",
                                [](MainFlow&, ScriptedGenerator& g) { g.open_channel = false; },
                                "Cannot open pipe."},
                    FailureCase{"channel_broken_mid_run",
                                [](MainFlow&, ScriptedGenerator& g) { g.close_before_end = true; },
                                "The generator stopped before the end"},
                    FailureCase{"pipe_name_taken",
                                [](MainFlow& f, ScriptedGenerator&) {
                                    // Creates a pipe with the same name first, so the flow's own
                                    // creation of that pipe fails.
                                    f.squatter =
                                        create_thread_pipe(f.settings.pipe_name.c_str(),
                                                           PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE);
                                },
                                "Cannot create named pipe."},
                    FailureCase{"directory_missing",
                                [](MainFlow& f, ScriptedGenerator&) {
                                    f.settings.output_path =
                                        path_text(f.dir / "missing" / "zadudo0.g");
                                },
                                "Cannot create"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The scripted flow: the same generation without a screen, given texts.
struct ScriptedFlow : MainFlow {
    // The texts are set by hand, leading zeros included, and reach the generator unchanged.
    FlowResult run_scripted(const ScriptedGenerator& generator) {
        settings.generator = generator.procedure();
        EntryTexts texts;
        std::strcpy(texts.z_start_text, "-1.5");
        std::strcpy(texts.heat_temp_text, "0210");
        std::strcpy(texts.speed_text, "0300");
        // The view receives the progress in place of the entry screen.
        return run_scripted_flow(texts, termination, settings, view);
    }
    // Counts what it is shown, to prove the view is the receiver's.
    struct CountingView : ProgressView {
        void started() override { ++starts; }
        // Keeps only the number of the latest line received.
        void line_received(uint64_t number, const char*) override { last = number; }
        void end_received() override { ++ends; }
        int starts = 0;
        uint64_t last = 0;
        int ends = 0;
    } view;
};

TEST_F(ScriptedFlow, TheGeneratorGetsTheTextsAndTheFileItsLines) {
    write_old();
    ScriptedGenerator g;
    g.lines = {"G90\n", "G1 F0300\n"};
    FlowResult result = run_scripted(g);
    EXPECT_EQ(result.exit_code, 0) << result.message;
    EXPECT_EQ(read_file(settings.output_path), "G90\nG1 F0300\n");
    ASSERT_TRUE(g.finished());
    EXPECT_STREQ(g.texts_seen->z_start_text, "-1.5");
    EXPECT_STREQ(g.texts_seen->speed_text, "0300");
    EXPECT_EQ(result.written_path, path_text(fs::canonical(dir) / "zadudo0.g"));
    EXPECT_EQ(result.summary.size(), 3u);
    EXPECT_EQ(view.starts, 1);
    // Line numbers start at 1, so two lines leave 2 as the last.
    EXPECT_EQ(view.last, 2u);
    EXPECT_EQ(view.ends, 1);
    // The scripted flow writes nothing to the console's screen.
    EXPECT_EQ(text_at(console.screen(), 4, 16, 6), "      ") << "no screen drawn";
}

// The bed's centre goes to the generator and to the footprint line, from the
// screen as from a script.
TEST_F(ScriptedFlow, TheBedCentreGoesToTheGeneratorAndTheFootprint) {
    // The object's X range of -90 to 93,8 and Y range of -96,4 to 74 each move by 110, giving 20
    // to 203,8 and 13,6 to 184.
    const std::string footprint =
        "Emprise:          X 20 \xE0 203,8 ; Y 13,6 \xE0 184 ; Z 0 \xE0 194,1 "
        "(centre du plateau en X 110 ; Y 110)";
    settings.bed_centre = {110.0, 110.0};
    ScriptedGenerator screen_run;
    type_valid_entries();
    console.after_flush().queue_text("x");
    // The same settings go through the entry screen first, then through the scripted flow below.
    const FlowResult shown = run(screen_run);
    ASSERT_TRUE(screen_run.finished());
    EXPECT_EQ(shown.exit_code, 0) << shown.message;
    EXPECT_EQ(screen_run.centre_seen->x, 110.0);
    EXPECT_EQ(screen_run.centre_seen->y, 110.0);
    EXPECT_EQ(shown.summary[2], footprint);

    ScriptedGenerator scripted;
    const FlowResult result = run_scripted(scripted);
    ASSERT_TRUE(scripted.finished());
    EXPECT_EQ(result.exit_code, 0) << result.message;
    EXPECT_EQ(scripted.centre_seen->x, 110.0);
    EXPECT_EQ(scripted.centre_seen->y, 110.0);
    // Here Z starts at the scripted -1,5, and the top moves down by the same amount: 194,1 - 1,5 =
    // 192,6.
    EXPECT_EQ(result.summary[2],
              "Emprise:          X 20 \xE0 203,8 ; Y 13,6 \xE0 184 ; Z -1,5 \xE0 "
              "192,6 (centre du plateau en X 110 ; Y 110)");
}

TEST_F(ScriptedFlow, StandardOutputGetsTheLinesAndNoFileIsMade) {
    // "-" makes the flow write to settings.stream instead of to a file.
    settings.output_path = "-";
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    settings.stream = stream;
    ScriptedGenerator g;
    g.lines = {"G90\n", "M104 S0210\n"};
    FlowResult result = run_scripted(g);
    EXPECT_EQ(result.exit_code, 0) << result.message;
    EXPECT_EQ(result.written_path, "");
    std::rewind(stream);
    char text[64] = {};
    // 15 bytes: 4 for "G90\n" and 11 for "M104 S0210\n".
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, stream), 15u);
    std::fclose(stream);
    EXPECT_STREQ(text, "G90\nM104 S0210\n");
    // Nothing was created in the folder, not even a temporary file.
    EXPECT_EQ(entries(), 0u);
}

// A standard output that takes nothing more: said with the system's reason.
TEST_F(ScriptedFlow, StandardOutputThatCannotBeWrittenSaysWhy) {
    settings.output_path = "-";
    // Every write to /dev/full fails for lack of space, which gives a known system reason.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full on this system";
    settings.stream = full;
    ScriptedGenerator g;
    g.lines = {"G90\n"};
    FlowResult result = run_scripted(g);
    std::fclose(full);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.message, "Cannot write to standard output: No space left on device\n");
}

// Standard output's failures are said with the reason in the messages' language.
TEST(StandardOutputFailure, SaysTheReasonInTheMessagesLanguage) {
    // Saved so the locale can be restored after the cases, because the test changes the character
    // type locale.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
#ifndef _WIN32
    // Outside Windows a UTF-8 character type is needed for the French texts, whose accented
    // letters are written as UTF-8 bytes.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
#endif
    const struct {
        int error_number;
        const char* english;
        const char* french;
    } cases[] = {
        {0, "Cannot write to standard output.",
         "Impossible d'\303\251crire sur la sortie standard."},
        {ENOSPC, "Cannot write to standard output: No space left on device",
         "Impossible d'\303\251crire sur la sortie standard : Aucun espace disponible sur le "
         "p\303\251riph\303\251rique"},
        {EPIPE, "Cannot write to standard output: Broken pipe",
         "Impossible d'\303\251crire sur la sortie standard : Tube bris\303\251"},
        {EIO, "Cannot write to standard output: Input/output error",
         "Impossible d'\303\251crire sur la sortie standard : Erreur d'entr\303\251e/sortie"},
    };
    // Without a language change the messages are in English; error number 0 gives no reason and
    // ends with a period.
    for (const auto& c : cases) EXPECT_EQ(standard_output_failure(c.error_number), c.english);
    {
        // The French messages last only for this block; where active() is false, the French check
        // is skipped.
        FrenchMessages french;
        if (french.active()) {
            for (const auto& c : cases)
                EXPECT_EQ(standard_output_failure(c.error_number), c.french);
        }
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// The path written goes on the terminal with its control characters escaped.
TEST(ResultText, ControlCharactersInThePathWrittenAreEscaped) {
    FlowResult result;
    // The folder name contains an escape character and a bell character.
    result.written_path = "/x\x1b]0;pwned\a/zadudo0.g";
    // The escape prints as \e and the bell as \x07, so the terminal shows them instead of acting
    // on them.
    EXPECT_EQ(result_text(result), terminal_text(WRITTEN_LABEL) + "/x\\e]0;pwned\\x07/zadudo0.g\n");
}

TEST_F(ScriptedFlow, AFolderThatIsGoneIsRefusedBeforeGenerating) {
    settings.output_path = path_text(dir / "missing" / "v.g");
    ScriptedGenerator g;
    FlowResult result = run_scripted(g);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.message.find(path_text(dir / "missing")), std::string::npos);
    // The run is refused before anything is created in the folder.
    EXPECT_EQ(entries(), 0u);
}
