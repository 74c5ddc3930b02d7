#include "app/command_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "support/message_language.h"
#include "support/redirected_text.h"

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
        ParseCase{"help_twice", {"--help", "--help"}, CommandAction::HELP, ""},
        ParseCase{"version", {"--version"}, CommandAction::VERSION, ""},
        ParseCase{"short_help", {"-h"}, CommandAction::USAGE_ERROR, "-h"},
        ParseCase{"other_case", {"--Help"}, CommandAction::USAGE_ERROR, "--Help"},
        ParseCase{"with_a_value", {"--help=1"}, CommandAction::USAGE_ERROR, "--help=1"},
        ParseCase{"version_with_an_empty_value",
                  {"--version="},
                  CommandAction::USAGE_ERROR,
                  "--version="},
        ParseCase{"quiet_with_a_value",
                  {"--z-start", "0", "--temperature", "210", "--speed", "300", "--quiet=1"},
                  CommandAction::USAGE_ERROR,
                  "--quiet=1"},
        ParseCase{
            "flag_with_a_value_as_a_path",
            {"--z-start", "0", "--temperature", "210", "--speed", "300", "--output", "--quiet=1"},
            CommandAction::SCRIPTED,
            ""},
        ParseCase{"version_twice", {"--version", "--version"}, CommandAction::VERSION, ""},
        ParseCase{
            "quiet_twice",
            {"--z-start", "0", "--temperature", "210", "--speed", "300", "--quiet", "--quiet"},
            CommandAction::SCRIPTED,
            ""},
        ParseCase{"end_of_options_is_no_option_of_the_tool",
                  {"--", "--help"},
                  CommandAction::USAGE_ERROR,
                  "--"},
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

CommandLine parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "visor");
    arguments.push_back(nullptr);
    return parse_command_line(static_cast<int>(arguments.size() - 1), arguments.data());
}

// Values the fields take: the texts as the fields would hold them.
struct AcceptedCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* z_start;
    const char* temperature;
    const char* speed;
    const char* output;
    bool quiet;
};

class ScriptedValues : public testing::TestWithParam<AcceptedCase> {};

TEST_P(ScriptedValues, AreTakenAsTheFieldsWouldHoldThem) {
    const AcceptedCase& c = GetParam();
    const CommandLine parsed = parse(c.arguments);
    ASSERT_EQ(parsed.action, CommandAction::SCRIPTED) << parsed.problem << parsed.refused;
    EXPECT_STREQ(parsed.texts.z_start_text, c.z_start);
    EXPECT_STREQ(parsed.texts.heat_temp_text, c.temperature);
    EXPECT_STREQ(parsed.texts.speed_text, c.speed);
    EXPECT_EQ(parsed.output_path, c.output);
    EXPECT_EQ(parsed.quiet, c.quiet);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ScriptedValues,
    testing::Values(
        AcceptedCase{"plain",
                     {"--z-start", "0", "--temperature", "210", "--speed", "300"},
                     "0",
                     "210",
                     "300",
                     "zadudo0.g",
                     false},
        AcceptedCase{"any_order_with_equals",
                     {"--speed=0300", "--z-start=-1.5", "--temperature", "270", "--quiet"},
                     "-1.5",
                     "270",
                     "0300",
                     "zadudo0.g",
                     true},
        AcceptedCase{"comma_is_a_point_and_nine_characters",
                     {"--z-start", "-0,123456", "--temperature", "170", "--speed", "600",
                      "--output", "out/a b.g"},
                     "-0.123456",
                     "170",
                     "600",
                     "out/a b.g",
                     false},
        AcceptedCase{"empty_height_is_zero_as_on_the_screen",
                     {"--z-start", "", "--temperature", "200", "--speed", "80", "--output", "-"},
                     "",
                     "200",
                     "80",
                     "-",
                     false},
        AcceptedCase{"empty_height_after_equals_as_an_empty_argument",
                     {"--z-start=", "--temperature", "200", "--speed=80"},
                     "",
                     "200",
                     "80",
                     "zadudo0.g",
                     false},
        AcceptedCase{
            "option_names_as_values",
            {"--output", "--z-start", "--z-start", "0", "--temperature=200", "--speed", "80"},
            "0",
            "200",
            "80",
            "--z-start",
            false},
        AcceptedCase{"negative_height_as_the_next_argument",
                     {"--z-start", "-.5", "--temperature", "200", "--speed", "80"},
                     "-.5",
                     "200",
                     "80",
                     "zadudo0.g",
                     false},
        AcceptedCase{"minus_alone_is_a_height",
                     {"--z-start", "-", "--temperature", "200", "--speed", "80"},
                     "-",
                     "200",
                     "80",
                     "zadudo0.g",
                     false},
        AcceptedCase{"minus_inside_after_digits",
                     {"--z-start", "5-", "--temperature", "200", "--speed", "80"},
                     "5-",
                     "200",
                     "80",
                     "zadudo0.g",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

CommandLine command_of(CommandAction action, const char* refused) {
    CommandLine command;
    command.action = action;
    command.refused = refused;
    return command;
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

// Command lines refused with a line saying why (here in UTF-8), exit code 2.
struct RefusedCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* problem;
};

class RefusedValues : public Utf8Locale, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedValues, SayWhichOptionTheTextAndTheRule) {
    const CommandLine parsed = parse(GetParam().arguments);
    EXPECT_EQ(parsed.action, CommandAction::USAGE_ERROR);
    const Answer a = answer(parsed);
    EXPECT_EQ(a.exit_code, 2);
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err.substr(0, a.err.find('\n')), redirected_text(GetParam().problem));
    EXPECT_EQ(a.err.substr(a.err.find('\n'), 8), "\n\nUsage:");
}

#define VALUES(z, t, s) "--z-start", z, "--temperature", t, "--speed", s
#define BED_FORMAT(text)                         \
    "visor: --bed-centre " text                  \
    ": two numbers X,Y in mm, \".\" as decimal " \
    "point (110,110 or 117.5,110)"
#define BED_RANGE(text) \
    "visor: --bed-centre " text ": the object would leave -10000 to 10000 mm in X or in Y"
// Finite for a person, too large for a double.
#define HUGE_NUMBER                                                                            \
    "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" \
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" \
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" \
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedValues,
    testing::Values(
        RefusedCase{"temperature_below",
                    {VALUES("0", "169", "300")},
                    "visor: --temperature 169: out of the range 170 to 270"},
        RefusedCase{"speed_above",
                    {VALUES("0", "210", "601")},
                    "visor: --speed 601: out of the range 80 to 600"},
        RefusedCase{"height_below",
                    {VALUES("-40.001", "210", "300")},
                    "visor: --z-start -40.001: out of the range -40 to 200"},
        RefusedCase{"empty_temperature_is_zero",
                    {VALUES("0", "", "300")},
                    "visor: --temperature : out of the range 170 to 270"},
        RefusedCase{"second_minus_before_second_point",
                    {VALUES("-1.-2.", "210", "300")},
                    "visor: --z-start -1.-2.: a second \"-\""},
        RefusedCase{"second_point_before_range",
                    {VALUES("1.2,3", "210", "300")},
                    "visor: --z-start 1.2,3: a second decimal separator"},
        RefusedCase{"ten_characters_start_the_field_over",
                    {VALUES("0", "210", "0000000300")},
                    "visor: --speed 0000000300: more than 9 characters"},
        RefusedCase{"point_in_temperature",
                    {VALUES("0", "210.5", "300")},
                    "visor: --temperature 210.5: only digits are allowed"},
        RefusedCase{"minus_in_speed",
                    {VALUES("0", "210", "-300")},
                    "visor: --speed -300: only digits are allowed"},
        RefusedCase{"letter_in_height",
                    {VALUES("1e2", "210", "300")},
                    "visor: --z-start 1e2: only digits, \"-\", \".\" and \",\" are allowed"},
        RefusedCase{"accent_in_height_as_given",
                    {VALUES("1\303\251", "210", "300")},
                    "visor: --z-start 1\303\251: only digits, \"-\", \".\" and \",\" are allowed"},
        RefusedCase{"space_in_height",
                    {VALUES(" 1", "210", "300")},
                    "visor: --z-start  1: only digits, \"-\", \".\" and \",\" are allowed"},
        RefusedCase{"two_of_three",
                    {"--z-start", "0", "--speed", "300"},
                    "visor: --z-start, --temperature and --speed go together"},
        RefusedCase{"output_alone",
                    {"--output", "x.g"},
                    "visor: --z-start, --temperature and --speed go together"},
        RefusedCase{"help_with_values",
                    {"--help", VALUES("0", "210", "300")},
                    "visor: --help and --version go alone"},
        RefusedCase{"empty_output",
                    {VALUES("0", "210", "300"), "--output", ""},
                    "visor: --output: empty path"},
        RefusedCase{"empty_output_after_equals",
                    {VALUES("0", "210", "300"), "--output="},
                    "visor: --output: empty path"},
        RefusedCase{"empty_speed_after_equals_as_an_empty_argument",
                    {"--z-start", "0", "--temperature", "210", "--speed="},
                    "visor: --speed : out of the range 80 to 600"},
        RefusedCase{"height_twice",
                    {"--z-start", "0", "--z-start", "5", "--temperature", "210", "--speed", "300"},
                    "visor: --z-start is given more than once"},
        RefusedCase{"height_twice_once_after_equals",
                    {VALUES("0", "210", "300"), "--z-start=5"},
                    "visor: --z-start is given more than once"},
        RefusedCase{"output_twice",
                    {VALUES("0", "210", "300"), "--output", "a.g", "--output=b.g"},
                    "visor: --output is given more than once"},
        RefusedCase{"bed_centre_twice",
                    {"--bed-centre", "0,0", "--bed-centre", "0,0"},
                    "visor: --bed-centre is given more than once"},
        RefusedCase{"twice_before_another_fault",
                    {"--speed", "1", "--speed", "300", "-x"},
                    "visor: --speed is given more than once"},
        RefusedCase{"height_without_its_value", {"--z-start"}, "visor: --z-start: value missing"},
        RefusedCase{"speed_without_its_value_last",
                    {"--z-start", "0", "--temperature", "210", "--speed"},
                    "visor: --speed: value missing"},
        RefusedCase{"output_without_its_value",
                    {VALUES("0", "210", "300"), "--output"},
                    "visor: --output: value missing"},
        RefusedCase{
            "bed_centre_without_its_value", {"--bed-centre"}, "visor: --bed-centre: value missing"},
        RefusedCase{"empty_after_equals_at_the_end",
                    {"--z-start", "0", "--temperature", "210", "--speed", "300", "--output="},
                    "visor: --output: empty path"},
        RefusedCase{"control_characters_in_a_value",
                    {VALUES("\x1b]0;pwned\a", "210", "300")},
                    "visor: --z-start \\e]0;pwned\\x07: only digits, \"-\", \".\" and "
                    "\",\" are allowed"},
        RefusedCase{"bed_centre_one_number", {"--bed-centre", "110"}, BED_FORMAT("110")},
        RefusedCase{"bed_centre_semicolon", {"--bed-centre", "110;110"}, BED_FORMAT("110;110")},
        RefusedCase{
            "bed_centre_three_numbers", {"--bed-centre", "110,110,0"}, BED_FORMAT("110,110,0")},
        RefusedCase{"bed_centre_decimal_comma",
                    {VALUES("0", "210", "300"), "--bed-centre", "110,5,110"},
                    BED_FORMAT("110,5,110")},
        RefusedCase{"bed_centre_space", {"--bed-centre", "110, 110"}, BED_FORMAT("110, 110")},
        RefusedCase{"bed_centre_empty", {"--bed-centre", ""}, BED_FORMAT("")},
        RefusedCase{"bed_centre_empty_after_equals", {"--bed-centre="}, BED_FORMAT("")},
        RefusedCase{"bed_centre_point_alone", {"--bed-centre", ".,1"}, BED_FORMAT(".,1")},
        RefusedCase{"bed_centre_exponent", {"--bed-centre", "1e2,0"}, BED_FORMAT("1e2,0")},
        RefusedCase{"bed_centre_infinite", {"--bed-centre", "inf,0"}, BED_FORMAT("inf,0")},
        RefusedCase{"bed_centre_not_a_number", {"--bed-centre", "nan,nan"}, BED_FORMAT("nan,nan")},
        RefusedCase{"bed_centre_hexadecimal", {"--bed-centre", "0x10,0"}, BED_FORMAT("0x10,0")},
        RefusedCase{"bed_centre_beyond_x", {"--bed-centre", "9906.201,0"}, BED_RANGE("9906.201,0")},
        RefusedCase{"bed_centre_beyond_y", {"--bed-centre=0,-9903.603"}, BED_RANGE("0,-9903.603")},
        RefusedCase{"bed_centre_too_large_for_a_number",
                    {"--bed-centre", HUGE_NUMBER ",0"},
                    BED_RANGE(HUGE_NUMBER ",0")},
        RefusedCase{"bed_centre_with_help",
                    {"--help", "--bed-centre", "110,110"},
                    "visor: --help and --version go alone"},
        RefusedCase{"bed_centre_with_output_alone",
                    {"--bed-centre", "110,110", "--output", "x.g"},
                    "visor: --z-start, --temperature and --speed go together"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef HUGE_NUMBER
#undef BED_RANGE
#undef BED_FORMAT

struct BedCentreCase {
    const char* name;
    std::vector<const char*> arguments;
    CommandAction action;
    double x;
    double y;
};

class BedCentreOption : public testing::TestWithParam<BedCentreCase> {};

// The bed's centre goes with the screen or with a scripted run; without it, 0,0.
TEST_P(BedCentreOption, GivesTheCentreToTheRun) {
    const CommandLine parsed = parse(GetParam().arguments);
    ASSERT_EQ(parsed.action, GetParam().action) << parsed.problem << parsed.refused;
    EXPECT_EQ(parsed.bed_centre.x, GetParam().x);
    EXPECT_EQ(parsed.bed_centre.y, GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, BedCentreOption,
    testing::Values(
        BedCentreCase{"screen", {"--bed-centre", "110,110"}, CommandAction::RUN, 110.0, 110.0},
        BedCentreCase{"signs_with_equals", {"--bed-centre=-5.5,+3"}, CommandAction::RUN, -5.5, 3.0},
        BedCentreCase{"negative_as_the_next_argument",
                      {"--bed-centre", "-117.25,-0.125"},
                      CommandAction::RUN,
                      -117.25,
                      -0.125},
        BedCentreCase{
            "points_at_either_end", {"--bed-centre", ".5,5."}, CommandAction::RUN, 0.5, 5.0},
        BedCentreCase{"object_at_the_edges",
                      {"--bed-centre", "-9910,9926"},
                      CommandAction::RUN,
                      -9910.0,
                      9926.0},
        BedCentreCase{"scripted",
                      {VALUES("0", "210", "300"), "--bed-centre", "117.5,110", "--quiet"},
                      CommandAction::SCRIPTED,
                      117.5,
                      110.0},
        BedCentreCase{
            "scripted_without", {VALUES("0", "210", "300")}, CommandAction::SCRIPTED, 0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The numbers are read the same under a locale whose decimal sign is a comma.
TEST(BedCentreOption, IsReadTheSameInAnyLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8") && !std::setlocale(LC_ALL, "French_France.1252")) {
        GTEST_SKIP() << "no French locale";
    }
    const CommandLine parsed = parse({"--bed-centre", "117.5,110.25"});
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(parsed.action, CommandAction::RUN) << parsed.problem;
    EXPECT_EQ(parsed.bed_centre.x, 117.5);
    EXPECT_EQ(parsed.bed_centre.y, 110.25);
}
#undef VALUES

using AnswerCommandLine = Utf8Locale;

TEST_F(AnswerCommandLine, HelpOnStandardOutputInEnglishByDefault) {
    const Answer a = answer(command_of(CommandAction::HELP, ""));
    EXPECT_EQ(a.exit_code, 0);
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.out.rfind("Usage: visor [--help | --version]\n", 0), 0u);
    const std::string exit_codes =
        std::string("Exit codes: 0 complete run; 1 failure, with a message; 2 bad arguments;\n") +
        SYSTEM_EXIT_CODES;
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

// Under a French locale the refusals are French, the values in them as given.
struct FrenchRefusalCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* first_line;
};

class FrenchRefusals : public Utf8Locale, public testing::WithParamInterface<FrenchRefusalCase> {};

TEST_P(FrenchRefusals, SayTheRuleInFrench) {
    FrenchMessages french;
    if (!french.active()) GTEST_SKIP() << "no French messages here";
    const Answer a = answer(parse(GetParam().arguments));
    EXPECT_EQ(a.exit_code, 2);
    EXPECT_EQ(a.err.substr(0, a.err.find('\n')), GetParam().first_line);
    EXPECT_EQ(a.err.substr(a.err.find('\n'), 9), "\n\nUsage :");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, FrenchRefusals,
    testing::Values(
        FrenchRefusalCase{"range",
                          {"--z-start", "0", "--temperature", "169", "--speed", "300"},
                          "visor: --temperature 169: hors de la plage 170 \303\240 270"},
        FrenchRefusalCase{"second_point",
                          {"--z-start", "1.2,3", "--temperature", "210", "--speed", "300"},
                          "visor: --z-start 1.2,3: un second s\303\251parateur d\303\251cimal"},
        FrenchRefusalCase{"bed_centre_range",
                          {"--bed-centre", "9906.201,0"},
                          "visor: --bed-centre 9906.201,0: l'objet sortirait de -10000 \303\240 "
                          "10000 mm en X ou en Y"},
        FrenchRefusalCase{"together",
                          {"--output", "x.g"},
                          "visor: --z-start, --temperature et --speed vont ensemble"},
        FrenchRefusalCase{"given_twice",
                          {"--z-start", "0", "--z-start", "5", "--temperature", "210"},
                          "visor: --z-start est donn\303\251 plus d'une fois"},
        FrenchRefusalCase{"value_missing", {"--z-start"}, "visor: --z-start : valeur manquante"},
        FrenchRefusalCase{"unknown_argument_as_given",
                          {"--vers\303\257"},
                          "visor: argument non reconnu : '--vers\303\257'"}),
    [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_EQ(a.err, redirected_text("visor: unknown argument: '--vers\xC3\xAF'\n\n") +
                         answer(command_of(CommandAction::HELP, "")).out);
}

// An argument with control characters goes out with them escaped, so that it
// cannot act on the terminal.
TEST_F(AnswerCommandLine, ControlCharactersInAnArgumentAreEscaped) {
    const Answer a = answer(command_of(CommandAction::USAGE_ERROR, "--x\x1b]0;pwned\a"));
    EXPECT_EQ(a.err.substr(0, a.err.find('\n')), "visor: unknown argument: '--x\\e]0;pwned\\x07'");
}

}  // namespace
