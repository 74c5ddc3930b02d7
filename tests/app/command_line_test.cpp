#include "app/command_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ParseCase {
    const char* name;
    std::vector<const char*> arguments;  // after the program's name
    CommandAction action;
    const char* refused;
};

class ParseCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, Action) {
    std::vector<const char*> argv = {"visor"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    argv.push_back(nullptr);
    const CommandLine parsed = parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(parsed.action, GetParam().action);
    EXPECT_EQ(parsed.refused, GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCommandLine,
    testing::Values(
        ParseCase{"none_runs_the_tool", {}, CommandAction::RUN, ""},
        ParseCase{"help", {"--help"}, CommandAction::HELP, ""},
        ParseCase{"version", {"--version"}, CommandAction::VERSION, ""},
        ParseCase{"short_help", {"-h"}, CommandAction::USAGE_ERROR, "-h"},
        ParseCase{"other_case", {"--Help"}, CommandAction::USAGE_ERROR, "--Help"},
        ParseCase{"with_a_value", {"--help=1"}, CommandAction::USAGE_ERROR, "--help=1"},
        ParseCase{"empty", {""}, CommandAction::USAGE_ERROR, ""},
        ParseCase{"entry_value", {"300"}, CommandAction::USAGE_ERROR, "300"},
        ParseCase{"help_then_more", {"--help", "x"}, CommandAction::USAGE_ERROR, "x"},
        ParseCase{"both", {"--version", "--help"}, CommandAction::USAGE_ERROR, "--help"},
        ParseCase{"unknown_then_help", {"-x", "--help"}, CommandAction::USAGE_ERROR, "-x"}),
    [](const auto& info) { return std::string(info.param.name); });

// What answer_command_line writes on each stream, read back from temporary files.
struct Answer {
    int exit_code;
    std::string out;
    std::string err;
};

std::string contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    return text;
}

Answer answer(const CommandLine& command) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = answer_command_line(command, out, err);
    return {code, contents(out), contents(err)};
}

// The texts go out in the locale's encoding on Linux: UTF-8 here. On Windows
// they follow standard output, which is no console under the test runner: UTF-8.
struct Utf8Locale : testing::Test {
    void SetUp() override {
        saved = std::setlocale(LC_CTYPE, nullptr);
#ifndef _WIN32
        if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
#endif
    }
    void TearDown() override {
        std::setlocale(LC_CTYPE, saved.c_str());
    }
    std::string saved;
};

// The exit codes that the system gives, as the usage tells them.
#ifdef _WIN32
const char SYSTEM_EXIT_CODES[] =
    "-1 no usable console;\n0xC000013A ended by Ctrl+C or by closing the console.\n";
#else
const char SYSTEM_EXIT_CODES[] = "255 no usable terminal; 128+n ended by signal n.\n";
#endif

using AnswerCommandLine = Utf8Locale;

TEST_F(AnswerCommandLine, HelpOnStandardOutputInBothLanguages) {
    const Answer a = answer({CommandAction::HELP, ""});
    EXPECT_EQ(a.exit_code, 0);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out.rfind("Usage: visor [--help | --version]\n", 0), 0u);
    const std::string exit_codes =
        std::string("Exit codes: 0 complete run; 1 failure, with a message; 2 bad arguments;\n") +
        SYSTEM_EXIT_CODES;
    for (const std::string& part :
         {std::string("visor \303\251crit le G-code"), std::string("zadudo0.g"),
          std::string("Codes de sortie : 0 ex\303\251cution"), exit_codes}) {
        EXPECT_NE(a.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(a.out.find('\xE9'), std::string::npos) << "a byte of ISO 8859-1 left";
}

TEST_F(AnswerCommandLine, VersionOnStandardOutput) {
    const Answer a = answer({CommandAction::VERSION, ""});
    EXPECT_EQ(a.exit_code, 0);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out, version_text());
    EXPECT_EQ(a.out.rfind("visor ", 0), 0u);
    EXPECT_EQ(a.out.back(), '\n');
}

TEST_F(AnswerCommandLine, UsageErrorNamesTheArgumentOnStandardErrorWithTheUsage) {
    const Answer a = answer({CommandAction::USAGE_ERROR, "--vers\xC3\xAF"});
    EXPECT_EQ(a.exit_code, 2);
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "visor: argument non reconnu / unknown argument: '--vers\xC3\xAF'\n\n" +
                         answer({CommandAction::HELP, ""}).out);
}

}  // namespace
