/*
 * Runs the main flow on the MainFlow fixture's scripted console and folder, with a
 * ScriptedGenerator supplying the lines. Each test checks the exit code, the message and notes,
 * the screen and the files left in the folder. The interrupt test runs in a death-test child with
 * standard output sent to a trace file, since the interrupt ends the process. The failure cases
 * share one parameterised test, each case arranging a different fault before the run.
 */
#include "app/main_flow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main_flow_fixture.h"
#include "platform/terminal/terminal_text.h"
#include "support/death_trace.h"
#include "support/redirected_text.h"
#include "support/screen_text.h"

#ifdef _WIN32
#include "platform/terminal/win32/console_control.h"
#else
#include <signal.h>
#endif

// How a screen run ends other than by a key: an interrupt at the final wait,
// what an earlier run left, the folder gone, input ended, the failures that
// leave the old file as it was.

namespace fs = std::filesystem;

namespace {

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
    DeathTrace trace;
    auto child = [&] {
        // Standard output goes to the trace file, which the parent reads after the child ends;
        // abort makes a failed redirection fail the test.
        if (!std::freopen(path_text(trace.path()).c_str(), "wb", stdout)) std::abort();
        write_old();
        type_valid_entries();
        // The hook fires when the flow waits for the final key, after the file is in place.
        console.on_key_wait = interrupt_from_outside;
        ScriptedGenerator g;
        g.lines = {"G90\n"};
        run(g);
        // Reached only if run returns; exit code 5 then fails the check below, so only the
        // interrupt itself ending the process with 0 passes.
        std::_Exit(5);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    const std::string text = trace.read();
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
    // The written label must open the output and the summary must close it, with nothing after.
    EXPECT_EQ(text.substr(0, label.size()), label) << text;
    ASSERT_GE(text.size(), summary.size()) << text;
    EXPECT_EQ(text.substr(text.size() - summary.size()), summary) << text;
}

// A run killed with its temporary file left it behind: the next run removes
// it and says so.
TEST_F(MainFlow, ATemporaryFileThatAKilledRunLeftIsRemovedAndReported) {
    write_old();
    // A leftover named like a temporary of zadudo0.g, holding the 7 bytes of "partial" that the
    // note reports.
    std::ofstream(dir / ".zadudo0.g.visor-tmp-0123abcd", std::ios::binary) << "partial";
    type_valid_entries();
    ScriptedGenerator g;
    g.lines = {"G90\n"};
    FlowResult result = run(g);
    ASSERT_TRUE(g.finished());
    EXPECT_EQ(result.exit_code, 0);
    const std::string note = "Removed a temporary file (7 bytes) that an earlier run left in " +
                             path_text(fs::canonical(dir)) + ".";
    EXPECT_EQ(result.notes, std::vector<std::string>{note});
    EXPECT_NE(result_text(result).find("\n" + note + "\n"), std::string::npos);
    // Only one entry remains: the leftover is gone and no new temporary is left.
    EXPECT_EQ(entries(), 1u);
}

// A folder that is gone is said before anything is asked.
TEST_F(MainFlow, AFolderThatIsGoneIsSaidBeforeTheEntryScreen) {
    settings.output_path = path_text(dir / "missing" / "zadudo0.g");
    FlowResult result = run(ScriptedGenerator{});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(
        result.message.rfind("Cannot create a temporary file in " + path_text(dir / "missing") +
                                 " for " + settings.output_path + ": ",
                             0),
        0u)
        << result.message;
    // The entry screen's prompt area is still blank, so the folder was checked before any entry
    // was asked.
    EXPECT_EQ(text_at(console.screen(), 4, 16, 6), "      ") << "no prompt shown";
}

TEST_F(MainFlow, EndOfInputOnTheEntryScreen) {
    // "21" has no line break, so input ends while the temperature is being typed.
    console.type_after_flush({"0\n", "21"});
    write_old();
    FlowResult result = run(ScriptedGenerator{});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.message, "Standard input closed.\n");
    EXPECT_EQ(read_file(settings.output_path), "old\n");
}

struct FailureCase {
    const char* name;
    // Changes the fixture or the generator before the run to cause one failure.
    std::function<void(MainFlow&, ScriptedGenerator&)> arrange;
    const char* message_start;
};

class MainFlowFailures : public MainFlow, public testing::WithParamInterface<FailureCase> {};

TEST_P(MainFlowFailures, ClearMessageNonZeroExitAndTheOldFileIntact) {
    write_old();
    type_valid_entries();
    ScriptedGenerator g;
    g.lines = {"G90\n", "G28\n"};
    const fs::path old_file = settings.output_path;
    GetParam().arrange(*this, g);
    FlowResult result = run(g);
    EXPECT_EQ(result.exit_code, 1);
    // rfind from position 0 is a prefix test: it returns 0 only when the message begins with the
    // expected start.
    EXPECT_EQ(result.message.rfind(GetParam().message_start, 0), 0u) << result.message;
    EXPECT_EQ(result.message.back(), '\n');
    EXPECT_EQ(read_file(old_file), "old\n");
    EXPECT_EQ(entries(), 1u) << "no temporary file left";
    // No final key wait was read, so the flow never reached its completion wait.
    EXPECT_EQ(console.key_wait_reads, 0);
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
                                    // Another server end takes the flow's pipe name first and is
                                    // kept in the fixture, so the flow's own creation of that pipe
                                    // fails.
                                    f.squatter =
                                        create_thread_pipe(f.hooks.pipe_name.c_str(),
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
