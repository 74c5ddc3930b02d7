/*
 * Checks what parse_command_line and the parse helper make of argument lists. Each list yields an
 * action, the argument refused, the entry texts as the fields would hold them, the output path,
 * the quiet flag and the bed centre's two numbers. The first suite builds an argv as main receives
 * it; the others go through parse. A last test reads the bed centre under a French locale to show
 * the numbers do not follow the locale's decimal sign.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "command_line_answer.h"

namespace {

struct ParseCase {
    const char* name;
    std::vector<const char*> arguments;  // after the program's name
    CommandAction action;
    // The argument named as refused, or empty when none is; an empty argument is refused with an
    // empty name too, so only the action tells the two apart.
    const char* refused;
};

class ParseCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, Action) {
    std::vector<const char*> argv = {"visor"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // A null pointer ends argv as it does for main, and argc leaves it out: {"--help"} gives
    // {"visor", "--help", nullptr} and an argc of 2.
    argv.push_back(nullptr);
    const CommandLine parsed = parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(parsed.action, GetParam().action);
    EXPECT_EQ(parsed.refused, GetParam().refused);
}

// Options match only in full and in this case, so -h and --Help are refused. --help, --version and
// --quiet take no value, not even an empty one after "=", yet may repeat, and "--" has no special
// meaning. The first wrong argument is the one named: -x before --help, or the second of --version
// and --help. An argument after --output is its value even when it looks like an option.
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

// Values the fields take: the texts as the fields would hold them.
struct AcceptedCase {
    const char* name;
    std::vector<const char*> arguments;
    // The z-start text after parsing: a comma becomes a point, so "-0,123456" becomes "-0.123456",
    // and an empty text stays empty.
    const char* z_start;
    const char* temperature;
    const char* speed;
    // zadudo0.g when --output is absent.
    const char* output;
    bool quiet;
};

class ScriptedValues : public testing::TestWithParam<AcceptedCase> {};

TEST_P(ScriptedValues, AreTakenAsTheFieldsWouldHoldThem) {
    const AcceptedCase& c = GetParam();
    const CommandLine parsed = parse(c.arguments);
    // ASSERT stops a refused case before its texts are read; the message shows the problem and the
    // refused argument.
    ASSERT_EQ(parsed.action, CommandAction::SCRIPTED) << parsed.problem << parsed.refused;
    EXPECT_STREQ(parsed.texts.z_start_text, c.z_start);
    EXPECT_STREQ(parsed.texts.heat_temp_text, c.temperature);
    EXPECT_STREQ(parsed.texts.speed_text, c.speed);
    EXPECT_EQ(parsed.output_path, c.output);
    EXPECT_EQ(parsed.quiet, c.quiet);
}

// Values follow with "=" or as the next argument, in any order, and stay text: "0300" keeps its
// zero, and the nine characters of "-0,123456" pass where ten are refused. "-" and "5-" pass the
// character rules. An option name after --output is the path.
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

struct BedCentreCase {
    const char* name;
    std::vector<const char*> arguments;
    CommandAction action;
    // Compared exactly; each expected value, such as 117.25 or -0.125, is a sum of powers of two
    // and so exact in a double.
    double x;
    double y;
};

class BedCentreOption : public testing::TestWithParam<BedCentreCase> {};

// The bed's centre goes with the screen or with a scripted run; without it, 0,0.
TEST_P(BedCentreOption, GivesTheCentreToTheRun) {
    const CommandLine parsed = parse(GetParam().arguments);
    // --bed-centre alone keeps the screen run, RUN, and joins a scripted run when the three values
    // are given.
    ASSERT_EQ(parsed.action, GetParam().action) << parsed.problem << parsed.refused;
    EXPECT_EQ(parsed.bed_centre.x, GetParam().x);
    EXPECT_EQ(parsed.bed_centre.y, GetParam().y);
}

// A leading + or -, a point at either end of a number and the "=" form are accepted; without the
// option the centre stays 0,0.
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
    // Copied because the text setlocale returns may be overwritten by the next setlocale call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Tries the POSIX name first, then the Windows one; with neither, the test is skipped.
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8") && !std::setlocale(LC_ALL, "French_France.1252")) {
        GTEST_SKIP() << "no French locale";
    }
    const CommandLine parsed = parse({"--bed-centre", "117.5,110.25"});
    // Restored before any assertion, since a failing ASSERT returns at once and would leave later
    // tests under the French locale.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(parsed.action, CommandAction::RUN) << parsed.problem;
    // A reader following that locale's decimal comma would stop at the point, so 110.25 shows the
    // point was read as a decimal point.
    EXPECT_EQ(parsed.bed_centre.x, 117.5);
    EXPECT_EQ(parsed.bed_centre.y, 110.25);
}

}  // namespace
