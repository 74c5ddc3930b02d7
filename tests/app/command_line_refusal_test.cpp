/*
 * Checks that each refused command line is classified as a usage error by parse and answered by
 * answer with exit code 2 and nothing on standard output. Standard error must open with one line
 * naming the option, the value as given and the broken rule, then a blank line and the usage text.
 * The English cases run under the Utf8Locale fixture and compare that first line after
 * redirected_text. The French cases also need FrenchMessages to be active and are skipped
 * otherwise.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line_answer.h"
#include "support/message_language.h"
#include "support/redirected_text.h"

namespace {

// Command lines refused with a line saying why (here in UTF-8), exit code 2.
struct RefusedCase {
    // Becomes the test's name through the naming lambda, so it must be unique in the suite and
    // made only of letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // The arguments after the program's name, handed to parse as they stand; VALUES supplies the
    // three values that go together, in the order z-start, temperature, speed, as the refusals
    // show.
    std::vector<const char*> arguments;
    // The expected first line of standard error; it is passed through redirected_text before being
    // compared with what answer wrote.
    const char* problem;
};

// Utf8Locale is the fixture each case runs under; the parameter interface hands each test one
// RefusedCase through GetParam.
class RefusedValues : public Utf8Locale, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedValues, SayWhichOptionTheTextAndTheRule) {
    // The action is checked on the parsed result itself, so a refusal must come from parsing, not
    // only from the answer built on it.
    const CommandLine parsed = parse(GetParam().arguments);
    EXPECT_EQ(parsed.action, CommandAction::USAGE_ERROR);
    const Answer a = answer(parsed);
    EXPECT_EQ(a.exit_code, 2);
    // A refusal writes nothing to standard output; all of it goes to the error stream.
    EXPECT_EQ(a.out, "");
    // Only the text up to the first line break is compared, so the usage text after it can change
    // without touching these cases.
    EXPECT_EQ(a.err.substr(0, a.err.find('\n')), redirected_text(GetParam().problem));
    // The 8 characters are the break ending the problem line, the blank line's break and "Usage:",
    // so exactly one empty line must separate the two.
    EXPECT_EQ(a.err.substr(a.err.find('\n'), 8), "\n\nUsage:");
}

// The format refusal with the value spliced in after "--bed-centre "; for an empty value this
// leaves "--bed-centre : two numbers", the same space before the colon that the empty temperature
// and speed cases show.
#define BED_FORMAT(text)                         \
    "visor: --bed-centre " text                  \
    ": two numbers X,Y in mm, \".\" as decimal " \
    "point (110,110 or 117.5,110)"
// The range refusal. The cases fit the extents printed in the flow's summary (X -90 to 93.8, Y
// -96.4 to 74): a centre X of 9906.201 puts the far edge at 10000.001, a Y of -9903.603 puts the
// near edge at -10000.003, while the accepted -9910,9926 lands exactly on -10000 and 10000.
#define BED_RANGE(text) \
    "visor: --bed-centre " text ": the object would leave -10000 to 10000 mm in X or in Y"
// Finite for a person, too large for a double.
#define HUGE_NUMBER                                                                            \
    "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" \
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" \
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" \
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
// The first fault met is the one reported: a repeated --speed wins over the later -x, and in
// "-1.-2." the second minus comes before the second point. An empty temperature or speed reads as
// 0 and fails the range. In --bed-centre a comma separates X from Y, so "110,5,110" is three
// numbers. Exponents, inf, nan and hexadecimal are refused as format, and a number too large for a
// double as range. Control characters come back escaped, ESC as \e and BEL as \x07.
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

// Under a French locale the refusals are French, the values in them as given.
struct FrenchRefusalCase {
    const char* name;
    std::vector<const char*> arguments;
    // The whole first line of standard error, compared as written, without redirected_text.
    const char* first_line;
};

class FrenchRefusals : public Utf8Locale, public testing::WithParamInterface<FrenchRefusalCase> {};

TEST_P(FrenchRefusals, SayTheRuleInFrench) {
    // Held for the whole test; when it cannot turn French messages on here, the test is skipped
    // rather than failed.
    FrenchMessages french;
    if (!french.active()) GTEST_SKIP() << "no French messages here";
    const Answer a = answer(parse(GetParam().arguments));
    EXPECT_EQ(a.exit_code, 2);
    EXPECT_EQ(a.err.substr(0, a.err.find('\n')), GetParam().first_line);
    // French typography puts a space before the colon, so the compared span is 9 characters, one
    // more than the English 8.
    EXPECT_EQ(a.err.substr(a.err.find('\n'), 9), "\n\nUsage :");
}

// Only the rule text changes: option names, values and an unrecognised argument keep their bytes
// exactly as given, and the value-missing and unknown-argument lines also take the space before
// the colon.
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

}  // namespace
