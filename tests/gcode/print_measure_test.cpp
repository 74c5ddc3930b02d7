/*
 * Checks MoveMeasure, which reads G-code lines and sums path length, pauses and time from the feed
 * rate in force. It is tested first on short hand-made line sequences. Whole-object passes for
 * several entries are then compared with OBJECT_MEASURE and with minutes worked out by hand.
 * Finally, object_measure_of is checked on the recommended entries. Each pass is registered with
 * plan_pass during static initialisation and fetched by object_pass inside the tests.
 */
#include "support/entry_texts_of.h"
#include "support/move_measure.h"
#include "support/object_pass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"

namespace {

struct MoveCase {
    const char* name;
    std::vector<std::string> lines;
    // Length covers X, Y and Z moves, plus E-only moves.
    double length_mm;
    // Minutes are the length at each move's feed rate in mm per minute, plus pauses.
    double minutes;
};

class MoveMeasureLines : public testing::TestWithParam<MoveCase> {};

// Each line is passed with its length, so the measure does not rely on a terminator.
TEST_P(MoveMeasureLines, LengthAndTime) {
    MoveMeasure measure;
    for (const std::string& line : GetParam().lines) measure.send_line(line.data(), line.size());
    EXPECT_NEAR(measure.length_mm(), GetParam().length_mm, 1e-9);
    EXPECT_NEAR(measure.minutes(), GetParam().minutes, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MoveMeasureLines,
    testing::Values(MoveCase{"first_moves_from_an_unknown_position_count_nothing",
                             {"G90\n", "G1 F300 Z0.300\n", "G1 F300 E0.012 X-90.000 Y-35.000\n"},
                             0.0,
                             0.0},
                    MoveCase{"xy_then_z_straight_lines",
                             {"G1 F600 X1.000 Y1.000 Z0.300\n", "G1 F600 E0.012 X4.000 Y5.000\n",
                              "G1 Z0.400\n"},
                             5.1,
                             5.1 / 600},
                    MoveCase{"travel_in_three_axes",
                             {"G1 F300 X0.000 Y0.000 Z0.000\n", "G1 F300 X1.000 Y-2.000 Z2.000\n"},
                             3.0,
                             3.0 / 300},
                    MoveCase{"x_alone_then_y_alone",
                             {"G1 F80 X0.000 Y0.000\n", "G1 F80 E0.012 X-0.500\n",
                              "G1 F80 Y73.200\n", "G1 Y72.400\n"},
                             0.5 + 73.2 + 0.8,
                             74.5 / 80},
                    MoveCase{"extruder_alone_counts_its_travel_both_ways",
                             {"G1 F100 E2.000 X0.000\n", "G1 E1.000\n", "G1 E2.400\n"},
                             2.4,
                             2.4 / 100},
                    MoveCase{"g92_sets_the_extruder_without_a_move",
                             {"G1 F100 E5.000 X0.000\n", "G92 E0.0\n", "G1 E1.000\n"},
                             1.0,
                             1.0 / 100},
                    MoveCase{"the_last_feed_rate_stays_in_force",
                             {"G1 F100 X0.000 Y0.000\n", "G1 F100 X10.000\n", "G1 F200 X20.000\n",
                              "G1 Y10.000\n"},
                             30.0,
                             10.0 / 100 + 10.0 / 200 + 10.0 / 200},
                    MoveCase{"no_time_before_the_first_feed_rate",
                             {"G1 X0.000\n", "G1 X2.000\n", "G1 F100 X3.000\n"},
                             3.0,
                             1.0 / 100},
                    MoveCase{"other_lines_move_nothing",
                             {"G1 F100 X0.000\n", "; With z_start: 0 heat temp: 210 speed: 300\n",
                              "M106 S210\n", "M109 S210\n", "G28\n", "G1 F100 X1.000\n"},
                             1.0,
                             1.0 / 100},
                    MoveCase{"pauses_count_their_time_in_seconds_or_milliseconds",
                             {"G1 F100 X0.000\n", "G4 S60\n", "G4 P1500\n", "G1 X1.000\n"},
                             1.0,
                             1.0 / 100 + 61.5 / 60}),
    [](const auto& info) { return std::string(info.param.name); });

struct ObjectCase {
    const char* z_start;
    const char* heat_temp;
    const char* speed;
    double minutes;  // the sum over every line of the object, worked out once by hand
};

// The minutes fit a fixed pause of about 1.067 minutes plus path time inversely proportional to
// feed. At F600 the path takes 655.572 minutes, and 2 × 655.572 + 1.067 ≈ 1312.211 at F300. The
// entries "0.0025" and "0300" give the same time as the recommended entries.
const ObjectCase OBJECT_CASES[] = {{"0", "210", "300", 1312.211},
                                   {"-40", "170", "80", 4917.858},
                                   {"199.9995", "270", "600", 656.639},
                                   {"0.0025", "210", "0300", 1312.211}};

// The recommended entries, whose figures the tool keeps.
constexpr PassEntries RECOMMENDED = {"0", "210", "300"};

// The lambda runs during static initialisation, before any test, so every pass the tests ask for
// is already planned. The bool exists only to run it.
const bool MEASURE_PASSES_PLANNED = [] {
    for (const ObjectCase& c : OBJECT_CASES) {
        plan_pass("ObjectTime", {c.z_start, c.heat_temp, c.speed}, PASS_MEASURE);
    }
    plan_pass("MeasureObject", RECOMMENDED, PASS_MEASURE);
    return true;
}();

class ObjectTime : public testing::TestWithParam<ObjectCase> {};

// The whole object, measured line by line, against the figures the tool keeps:
// the heights move with z_start, but the lengths only by float rounding.
TEST_P(ObjectTime, EveryLineSummedMatchesTheKeptFigures) {
    const ObjectPass& pass =
        object_pass({GetParam().z_start, GetParam().heat_temp, GetParam().speed}, PASS_MEASURE);
    const MoveMeasure& measure = pass.measure;
    EXPECT_NEAR(measure.length_mm(), OBJECT_MEASURE.path_mm, 0.05);
    // Extrusion and pauses must match exactly for every entry, since only heights and feed change
    // with the entries.
    EXPECT_EQ(pass.final_e, OBJECT_MEASURE.final_e);
    const double feed = std::stod(GetParam().speed);
    EXPECT_EQ(measure.dwell_seconds(), OBJECT_MEASURE.dwell_seconds);
    // The footprint: X and Y the same for every run, Z from the height typed.
    EXPECT_EQ(measure.least(0), OBJECT_MEASURE.x_min);
    EXPECT_EQ(measure.greatest(0), OBJECT_MEASURE.x_max);
    EXPECT_EQ(measure.least(1), OBJECT_MEASURE.y_min);
    EXPECT_EQ(measure.greatest(1), OBJECT_MEASURE.y_max);
    // The height is read back from the stored text. For "199.9995", the printed heights with three
    // decimals stay within 0.001 of it.
    const double z_start = entry_value(pass.texts.z_start_text);
    EXPECT_NEAR(measure.least(2), z_start, 0.001);
    EXPECT_NEAR(measure.greatest(2) - z_start, OBJECT_MEASURE.z_rise, 0.005);
    // The measured time must agree both with the prediction print_minutes makes from the kept
    // figures and with the hand-worked sum.
    EXPECT_NEAR(measure.minutes(), print_minutes(OBJECT_MEASURE, feed), 1e-4);
    EXPECT_NEAR(measure.minutes(), GetParam().minutes, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Entries, ObjectTime, testing::ValuesIn(OBJECT_CASES));

// The figures as measure_object() gives them, from the recommended entries.
TEST(MeasureObject, GivesTheKeptFigures) {
    const ObjectPass& pass = object_pass(RECOMMENDED, PASS_MEASURE);
    // Every figure must match exactly except z_rise, which alone is compared within 1e-9.
    const ObjectMeasure measured = object_measure_of(pass.measure, pass.final_e, pass.texts);
    EXPECT_EQ(measured.path_mm, OBJECT_MEASURE.path_mm);
    EXPECT_EQ(measured.dwell_seconds, OBJECT_MEASURE.dwell_seconds);
    EXPECT_EQ(measured.x_min, OBJECT_MEASURE.x_min);
    EXPECT_EQ(measured.x_max, OBJECT_MEASURE.x_max);
    EXPECT_EQ(measured.y_min, OBJECT_MEASURE.y_min);
    EXPECT_EQ(measured.y_max, OBJECT_MEASURE.y_max);
    EXPECT_NEAR(measured.z_rise, OBJECT_MEASURE.z_rise, 1e-9);
    EXPECT_EQ(measured.final_e, OBJECT_MEASURE.final_e);
}

}  // namespace
