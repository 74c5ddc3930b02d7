/*
 * Checks the text helpers the G-code output relies on. append_fixed3 is compared with the rounding
 * of a "%.3f" print, and append_c_timestamp with a fixed date layout. Under a French locale, when
 * one is installed, the test checks that the numbers, c_locale_atof, and the emitter's header and
 * first Z move still use a decimal point.
 */
#include "gcode/number_format.h"
#include "gcode/time_stamp.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "gcode/emitter.h"
#include "platform/text/c_locale.h"
#include "support/entry_texts_of.h"
#include "support/line_kinds.h"
#include "support/time_zone.h"

namespace {

// The second argument marks the end of what append_fixed3 wrote, so the string takes exactly those
// bytes and needs no terminator.
std::string fixed3(double v) {
    char buffer[32];
    return std::string(buffer, append_fixed3(buffer, v));
}

struct FixedCase {
    double value;
    const char* printed;
};

class Fixed3 : public testing::TestWithParam<FixedCase> {};

TEST_P(Fixed3, PrintsAsPercentDotThreeF) {
    EXPECT_EQ(fixed3(GetParam().value), GetParam().printed);
}

// The exact binary ties 171.1875 and 220.3125 round to the even digit, giving 171.188 and 220.312.
// Negative values that round to zero keep their minus sign. The value 99999.9996 carries into a
// sixth digit. Each float cast checks the float value widened, not the decimal literal.
INSTANTIATE_TEST_SUITE_P(Cases, Fixed3,
                         testing::Values(FixedCase{0.0, "0.000"}, FixedCase{-0.0, "-0.000"},
                                         FixedCase{-0.0004, "-0.000"},  // negative rounding to zero
                                         FixedCase{static_cast<float>(-0.00049366), "-0.000"},
                                         FixedCase{171.1875, "171.188"},  // exact tie, to even
                                         FixedCase{220.3125, "220.312"},  // exact tie, to even
                                         FixedCase{0.0625, "0.062"}, FixedCase{0.1875, "0.188"},
                                         FixedCase{0.0005,
                                                   "0.001"},  // just above the tie in binary
                                         FixedCase{static_cast<float>(0.3), "0.300"},
                                         FixedCase{static_cast<float>(70.99898529), "70.999"},
                                         FixedCase{-12.5, "-12.500"}, FixedCase{73.2, "73.200"},
                                         FixedCase{static_cast<float>(44206.69140625), "44206.691"},
                                         FixedCase{static_cast<float>(194.10335), "194.103"},
                                         FixedCase{99999.9996, "100000.000"}));

struct StampCase {
    std::tm time;
    const char* text;
};

// A std::tm from its nine standard fields in their order; fields a system adds are zero.
std::tm make_tm(int sec, int min, int hour, int mday, int mon, int year, int wday, int yday,
                int isdst) {
    // The empty braces zero every field first, so fields that exist only on some systems never
    // reach the formatter uninitialised.
    std::tm t{};
    t.tm_sec = sec;
    t.tm_min = min;
    t.tm_hour = hour;
    t.tm_mday = mday;
    t.tm_mon = mon;
    t.tm_year = year;
    t.tm_wday = wday;
    t.tm_yday = yday;
    t.tm_isdst = isdst;
    return t;
}

// tm_year counts from 1900 and tm_mon from zero, so (5, 0, 126) is 5 Jan 2026. A day below ten is
// padded with a space, as in "Jan  5".
TEST(Timestamp, CLocaleNamesAndSpacePaddedDay) {
    const StampCase cases[] = {
        {make_tm(7, 3, 9, 5, 0, 126, 1, 4, 0), "Mon Jan  5 09:03:07 2026"},
        {make_tm(59, 59, 23, 12, 11, 126, 6, 345, 0), "Sat Dec 12 23:59:59 2026"},
        {make_tm(0, 0, 0, 1, 0, 70, 4, 0, 0), "Thu Jan  1 00:00:00 1970"},
    };
    for (const StampCase& c : cases) {
        char buffer[40];
        EXPECT_EQ(std::string(buffer, append_c_timestamp(buffer, c.time)), c.text);
    }
}

// Under a French locale, printf and atof use a decimal comma; the output must not.
TEST(CommaLocale, NumbersAndDatesStayInTheCLocale) {
    // The French locale by its Linux name, then by its Windows name.
    if (!std::setlocale(LC_ALL, "fr_FR.UTF-8") && !std::setlocale(LC_ALL, "French_France.1252")) {
        // The test is skipped rather than failed, so machines without either locale still pass.
        GTEST_SKIP() << "no French locale is installed";
    }
    char check[16];
    std::snprintf(check, sizeof check, "%.1f", 0.5);
    // Without this check, a failed switch would leave a point locale in force, and every check
    // below would pass without testing anything.
    ASSERT_STREQ(check, "0,5") << "the locale did not switch to a decimal comma";

    EXPECT_EQ(fixed3(0.3f), "0.300");
    EXPECT_EQ(c_locale_atof("12.5"), 12.5);
    const EntryTexts texts = entry_texts_of("-12.5", "210", "300");
    CollectingSink sink;
    GcodeEmitter emitter(texts, sink);
    // Using UTC makes the stamp for 1767603787 read the same in every time zone.
    use_utc_time_zone();
    emitter.write_header(1767603787);  // Mon 5 Jan 2026 09:03:07 UTC
    emitter.write_preamble();
    // The locale is set back to "C" before the checks, so tests that run later in the same process
    // do not inherit the comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(sink.lines[0], "; Generated at Mon Jan  5 09:03:07 2026\n");
    // The seventh collected line is expected to be the move to z_start, with -12.5 written using a
    // point and three decimals.
    EXPECT_EQ(sink.lines[6], "G1 F300 Z-12.500\n");
}

}  // namespace
