/*
 * Checks what answer_command_line writes for the help, version and usage-error actions: the exit
 * code, each stream's text, the English or French help, and the escaping of a refused argument.
 * Each test builds a CommandLine directly and runs it through answer, which captures both streams
 * in temporary files, under the UTF-8 locale fixture.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line_answer.h"
#include "support/message_language.h"
#include "support/redirected_text.h"

namespace {

// Only the action and the refused argument are set; every other field keeps its default, so no
// argument parsing is involved.
CommandLine command_of(CommandAction action, const char* refused) {
    CommandLine command;
    command.action = action;
    command.refused = refused;
    return command;
}

// The exit codes that the system gives, as the usage tells them.
#ifdef _WIN32
const char SYSTEM_EXIT_CODES[] =
    "-1 no usable console;\n0xC000013A ended by Ctrl+C or by closing the console.\n";
#else
const char SYSTEM_EXIT_CODES[] = "255 no usable terminal; 128+n ended by signal n.\n";
#endif

using AnswerCommandLine = Utf8Locale;

TEST_F(AnswerCommandLine, HelpOnStandardOutputInEnglishByDefault) {
    const Answer a = answer(command_of(CommandAction::HELP, ""));
    EXPECT_EQ(a.exit_code, 0);
    EXPECT_EQ(a.err, "");
    // rfind with start 0 can only match at position 0, so this tests that the output starts with
    // the text; a miss gives npos.
    EXPECT_EQ(a.out.rfind("Usage: visor [--help | --version]\n", 0), 0u);
    const std::string exit_codes =
        std::string("Exit codes: 0 complete run; 1 failure, with a message; 2 bad arguments;\n") +
        SYSTEM_EXIT_CODES;
    // Holds only when exit_codes ends the output: with an output of 500 bytes and a 120-byte tail,
    // rfind must return 380.
    EXPECT_EQ(a.out.size() - exit_codes.size(), a.out.rfind(exit_codes)) << a.out;
    EXPECT_NE(a.out.find("visor writes the G-code"), std::string::npos);
    EXPECT_EQ(a.out.find("Codes de sortie"), std::string::npos) << "French in the English help";
}

TEST_F(AnswerCommandLine, HelpInFrenchUnderAFrenchLocale) {
    FrenchMessages french;
    if (!french.active()) GTEST_SKIP() << "no French messages here";
    const Answer fr = answer(command_of(CommandAction::HELP, ""));
    EXPECT_EQ(fr.out.rfind("Usage : visor [--help | --version]\n", 0), 0u) << fr.out;
    for (const char* part :
         {"visor \303\251crit le G-code", "il demande\ndans le terminal la",
          "Codes de sortie : 0 ex\303\251cution compl\303\250te ; 1 \303\251chec",
          "2 arguments invalides ; 255 pas de terminal utilisable ;"}) {
        EXPECT_NE(fr.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(fr.out.find("Exit codes"), std::string::npos) << "English in the French help";
    EXPECT_EQ(fr.out.find('\xE9'), std::string::npos) << "a byte of ISO 8859-1 left";
}

TEST_F(AnswerCommandLine, VersionOnStandardOutput) {
    const Answer a = answer(command_of(CommandAction::VERSION, ""));
    EXPECT_EQ(a.exit_code, 0);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out, version_text());
    EXPECT_EQ(a.out.rfind("visor ", 0), 0u);
    EXPECT_EQ(a.out.back(), '\n');
}

TEST_F(AnswerCommandLine, UsageErrorNamesTheArgumentOnStandardErrorWithTheUsage) {
    const Answer a = answer(command_of(CommandAction::USAGE_ERROR, "--vers\xC3\xAF"));
    EXPECT_EQ(a.exit_code, 2);
    EXPECT_EQ(a.out, "");
    // The expected error is built from the HELP answer itself, so a change to the usage text
    // leaves this test valid.
    EXPECT_EQ(a.err, redirected_text("visor: unknown argument: '--vers\xC3\xAF'\n\n") +
                         answer(command_of(CommandAction::HELP, "")).out);
}

// An argument with control characters goes out with them escaped, so that it
// cannot act on the terminal.
TEST_F(AnswerCommandLine, ControlCharactersInAnArgumentAreEscaped) {
    const Answer a = answer(command_of(CommandAction::USAGE_ERROR, "--x\x1b]0;pwned\a"));
    // Only the first line is compared; the usage that follows it is covered by the test above.
    EXPECT_EQ(a.err.substr(0, a.err.find('\n')), "visor: unknown argument: '--x\\e]0;pwned\\x07'");
}

}  // namespace
