/*
 * Tests of the main flow run without a screen, of the messages for failures on standard output and
 * of the result's text. The ScriptedFlow fixture builds on MainFlow: run_scripted records the
 * generator, puts its procedure into the hooks, fills fixed entry texts and hands them, with the
 * fixture's termination, settings, view and hooks, to run_scripted_flow. The tests then read back
 * the file, a replaced output stream, the counting view or the FlowResult. Tests that change
 * LC_CTYPE save it first and set it back before any assertion that could return early.
 */
#include "app/main_flow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/main_flow_fixture.h"
#include "platform/terminal/terminal_text.h"
#include "support/message_language.h"
#include "support/screen_text.h"

// The run without a screen, the messages of standard output's failures and
// the result's text.

namespace fs = std::filesystem;

// The scripted flow: the same generation without a screen, given texts.
struct ScriptedFlow : MainFlow {
    // The texts are fixed so that the tests can compare them: -1.5 comes back as the generator's z
    // start and shifts the footprint's Z range, and 0300 comes back as its speed.
    FlowResult run_scripted(const ScriptedGenerator& generator) {
        started.push_back(generator);
        hooks.generator = generator.procedure();
        EntryTexts texts;
        std::strcpy(texts.z_start_text, "-1.5");
        std::strcpy(texts.heat_temp_text, "0210");
        std::strcpy(texts.speed_text, "0300");
        return run_scripted_flow(texts, termination, settings, view, hooks);
    }
    // Counts what it is shown, to prove the lines reach the view.
    struct CountingView : ProgressView {
        // Counts starts and ends and keeps only the last line number. For a run of two lines, the
        // expected result is one start, last number 2 and one end.
        void started() override { ++starts; }
        void line_received(uint64_t number, const char*) override { last = number; }
        void end_received() override { ++ends; }
        int starts = 0;
        uint64_t last = 0;
        int ends = 0;
    } view;
};

// The file holds the generator's lines exactly as given, joined in order, with nothing added
// between them.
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
    EXPECT_EQ(view.last, 2u);
    EXPECT_EQ(view.ends, 1);
    // The console shows only blanks in this spot, so the scripted run drew no screen.
    EXPECT_EQ(text_at(console.screen(), 4, 16, 6), "      ") << "no screen drawn";
}

// The bed's centre goes to the generator and to the footprint line, from the
// screen as from a script.
TEST_F(ScriptedFlow, TheBedCentreGoesToTheGeneratorAndTheFootprint) {
    // The screen run starts at Z 0 and the scripted run at Z -1.5. Both Z bounds move by that 1.5,
    // from 0 to 194,1 to -1,5 to 192,6, while X and Y stay the same.
    const std::string footprint =
        "Emprise:          X 20 \xE0 203,8 ; Y 13,6 \xE0 184 ; Z 0 \xE0 194,1 "
        "(centre du plateau en X 110 ; Y 110)";
    // The same bed centre must reach the generator and the footprint line in both runs.
    settings.bed_centre = {110.0, 110.0};
    ScriptedGenerator screen_run;
    type_valid_entries();
    console.after_flush().queue_text("x");
    const FlowResult shown = run(screen_run);
    ASSERT_TRUE(screen_run.finished());
    EXPECT_EQ(shown.exit_code, 0) << shown.message;
    EXPECT_EQ(screen_run.centre_seen->x, 110.0);
    EXPECT_EQ(screen_run.centre_seen->y, 110.0);
    EXPECT_EQ(shown.summary[2], terminal_text(footprint));

    ScriptedGenerator scripted;
    const FlowResult result = run_scripted(scripted);
    ASSERT_TRUE(scripted.finished());
    EXPECT_EQ(result.exit_code, 0) << result.message;
    EXPECT_EQ(scripted.centre_seen->x, 110.0);
    EXPECT_EQ(scripted.centre_seen->y, 110.0);
    EXPECT_EQ(result.summary[2],
              terminal_text("Emprise:          X 20 \xE0 203,8 ; Y 13,6 \xE0 184 ; Z -1,5 \xE0 "
                            "192,6 (centre du plateau en X 110 ; Y 110)"));
}

// The stream is a temporary file, so the bytes can be read back. The 15 bytes read are 4 from
// "G90\n" and 11 from "M104 S0210\n", and the output folder gets no entry.
TEST_F(ScriptedFlow, StandardOutputGetsTheLinesAndNoFileIsMade) {
    settings.output_path = STANDARD_OUTPUT_PATH;
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    hooks.stream = stream;
    ScriptedGenerator g;
    g.lines = {"G90\n", "M104 S0210\n"};
    FlowResult result = run_scripted(g);
    EXPECT_EQ(result.exit_code, 0) << result.message;
    EXPECT_EQ(result.written_path, "");
    std::rewind(stream);
    char text[64] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, stream), 15u);
    std::fclose(stream);
    EXPECT_STREQ(text, "G90\nM104 S0210\n");
    EXPECT_EQ(entries(), 0u);
}

// A standard output that takes nothing more: said with the system's reason.
TEST_F(ScriptedFlow, StandardOutputThatCannotBeWrittenSaysWhy) {
    settings.output_path = STANDARD_OUTPUT_PATH;
    // Every write to this device fails with ENOSPC, so the message must carry the system's text
    // for it. Without the device the test is skipped.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full on this system";
    hooks.stream = full;
    ScriptedGenerator g;
    g.lines = {"G90\n"};
    FlowResult result = run_scripted(g);
    std::fclose(full);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.message, "Cannot write to standard output: No space left on device\n");
}

// Every text of the result is in the terminal's encoding: the summary's
// accents come as the terminal takes them, and the result's text gives them
// as they are, converted once.
TEST_F(ScriptedFlow, TheSummaryComesInTheTerminalsEncoding) {
    // The locale is set back just after the run, before the ASSERTs below, because a failed ASSERT
    // returns and would otherwise leave C.UTF-8 in place for the tests that follow.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
#ifndef _WIN32
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
#endif
    ScriptedGenerator g;
    const FlowResult result = run_scripted(g);
    const std::string text = result_text(result);
    std::setlocale(LC_CTYPE, saved.c_str());
    ASSERT_EQ(result.exit_code, 0) << result.message;
    const std::string duration =
        "Dur\303\251e minimale:   21 h 52 min \303\240 F0300 (sans acc\303\251l\303\251rations)";
    ASSERT_EQ(result.summary.size(), 3u);
    EXPECT_EQ(result.summary[1], duration);
    // The duration must appear as its own line in the result's text, byte for byte as in the
    // summary, so the text does not convert it a second time.
    EXPECT_NE(text.find("\n" + duration + "\n"), std::string::npos) << text;
}

// Standard output's failures are said with the reason in the messages' language.
TEST(StandardOutputFailure, SaysTheReasonInTheMessagesLanguage) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
#ifndef _WIN32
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
    for (const auto& c : cases) EXPECT_EQ(standard_output_failure(c.error_number), c.english);
    {
        // The French check runs only where French messages can be switched on. The inner block
        // ends their scope before the locale is set back.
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
    result.written_path = "/x\x1b]0;pwned\a/zadudo0.g";
    // The escape character becomes \e and the bell becomes \x07. The label comes first in terminal
    // text and a newline ends the line.
    EXPECT_EQ(result_text(result), terminal_text(WRITTEN_LABEL) + "/x\\e]0;pwned\\x07/zadudo0.g\n");
}

TEST_F(ScriptedFlow, AFolderThatIsGoneIsRefusedBeforeGenerating) {
    // The folder is missing, so the run is refused before anything is written. The message names
    // the folder, and the directory stays empty.
    settings.output_path = path_text(dir / "missing" / "v.g");
    ScriptedGenerator g;
    FlowResult result = run_scripted(g);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.message.find(path_text(dir / "missing")), std::string::npos);
    EXPECT_EQ(entries(), 0u);
}
