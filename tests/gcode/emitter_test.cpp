/*
 * Tests pin down, byte for byte, the G-code lines a GcodeEmitter writes into a CollectingSink,
 * built from three entry texts (z start, heat, speed) copied into an EntryTexts. Most tests build
 * a Fixture, call emitter methods in order and compare sink.lines. Each expectation therefore also
 * depends on state the emitter carries between calls: the current Z, the accumulated extrusion E
 * and the bed centre. Cases fix the three-decimal formatting, texts written as typed, the dead
 * band of emit_x, the single-precision drift of E and the header's line lengths.
 */
#include "gcode/emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "support/line_kinds.h"
#include "support/time_zone.h"
#include "visor_version.h"

namespace {

// Each text must fit, with its terminator, the EntryTexts array it is copied into; the longest
// passed here is ten characters.
EntryTexts make_texts(const char* z, const char* heat, const char* speed) {
    EntryTexts t;
    std::strcpy(t.z_start_text, z);
    std::strcpy(t.heat_temp_text, heat);
    std::strcpy(t.speed_text, speed);
    return t;
}

// texts and sink are declared before emitter, so both exist when emitter is constructed from them;
// the defaults give the F300, Z0.300 and S210 seen in most expectations.
struct Fixture {
    explicit Fixture(const char* z = "0.3", const char* heat = "210", const char* speed = "300")
        : texts(make_texts(z, heat, speed)), emitter(texts, sink) {}
    EntryTexts texts;
    CollectingSink sink;
    GcodeEmitter emitter;
};

// name becomes the suffix of the test name, action runs on a fresh Fixture's emitter, and lines is
// the whole expected sink content.
struct FormatCase {
    const char* name;
    std::function<void(GcodeEmitter&)> action;
    std::vector<std::string> lines;
};

class LineFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(LineFormats, WritesExactly) {
    Fixture f;
    GetParam().action(f.emitter);
    EXPECT_EQ(f.sink.lines, GetParam().lines);
}

// Each extruding move adds 0.012 to E, so a single one prints E0.012; lift_z(0.1) from the start
// 0.3 prints Z0.400 and lift_z(-0.1) prints Z0.200.
INSTANTIATE_TEST_SUITE_P(
    Emitter, LineFormats,
    testing::Values(FormatCase{"preamble",
                               [](GcodeEmitter& e) { e.write_preamble(); },
                               {"G90\n", "G1 F300 Z0.300\n", "M106 S210\n", "M109 S210\n"}},
                    FormatCase{"postamble",
                               [](GcodeEmitter& e) { e.write_postamble(); },
                               {"G92 E0.0\n", "G28\n", "M106 S0\n", "M109 S0\n"}},
                    FormatCase{"x_travel",
                               [](GcodeEmitter& e) { e.emit_x(1.5f, Motion::TRAVEL); },
                               {"G1 F300 X1.500\n"}},
                    FormatCase{"x_extruding",
                               [](GcodeEmitter& e) { e.emit_x(1.5f, Motion::EXTRUDE); },
                               {"G1 F300 E0.012 X1.500\n"}},
                    FormatCase{"y_travel",
                               [](GcodeEmitter& e) { e.emit_y(-2.25f, Motion::TRAVEL); },
                               {"G1 F300 Y-2.250\n"}},
                    FormatCase{"y_extruding",
                               [](GcodeEmitter& e) { e.emit_y(-2.25f, Motion::EXTRUDE); },
                               {"G1 F300 E0.012 Y-2.250\n"}},
                    FormatCase{"xy",
                               [](GcodeEmitter& e) { e.emit_xy(-90.0f, -35.0f); },
                               {"G1 F300 E0.012 X-90.000 Y-35.000\n"}},
                    FormatCase{"lift", [](GcodeEmitter& e) { e.lift_z(0.1); }, {"G1 Z0.400\n"}},
                    FormatCase{"descent", [](GcodeEmitter& e) { e.lift_z(-0.1); }, {"G1 Z0.200\n"}},
                    FormatCase{"move_e", [](GcodeEmitter& e) { e.move_e(-1.0); }, {"G1 E-1.000\n"}},
                    FormatCase{"adjust_then_move",
                               [](GcodeEmitter& e) {
                                   // adjust_e writes no line but adds to E, so the next extruding
                                   // move prints 0.9 + 0.012 = E0.912.
                                   e.adjust_e(0.9);
                                   e.emit_xy(1, 2);
                               },
                               {"G1 F300 E0.912 X1.000 Y2.000\n"}},
                    FormatCase{"travel_to",
                               [](GcodeEmitter& e) {
                                   // After the lift, travel_to goes back to the z start (Z0.300),
                                   // while travel_keep_z below keeps the lifted Z0.400.
                                   e.lift_z(0.1);
                                   e.travel_to(90, -35);
                               },
                               {"G1 Z0.400\n", "G1 F300 X90.000 Y-35.000 Z0.300\n"}},
                    FormatCase{"travel_keep_z",
                               [](GcodeEmitter& e) {
                                   e.lift_z(0.1);
                                   e.travel_keep_z(-70, 74);
                               },
                               {"G1 Z0.400\n", "G1 F300 X-70.000 Y74.000 Z0.400\n"}},
                    FormatCase{"move_y", [](GcodeEmitter& e) { e.move_y(73.2); }, {"G1 Y73.200\n"}},
                    FormatCase{
                        "fixed", [](GcodeEmitter& e) { e.send_fixed("G4 S60\n"); }, {"G4 S60\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// On a bed centred at 110,-20.5 every X and Y is the value as written for 0,0
// (the dead band applied) moved in double: an X of -0.0004, written -0.000
// at 0,0, becomes 109.9996, written 110.000; Z and E are left as they are.
TEST(Emitter, MovesEveryXAndYByTheBedCentre) {
    const EntryTexts texts = make_texts("0.3", "210", "300");
    CollectingSink sink;
    GcodeEmitter emitter(texts, sink, BedCentre{110.0, -20.5});
    emitter.write_preamble();
    // 0.005 falls in emit_x's dead band and prints as 0 before the centre is added, giving
    // 110.000; -90 + 110 gives 20.000.
    emitter.emit_x(0.005f, Motion::TRAVEL);
    emitter.emit_x(-90.0f, Motion::EXTRUDE);
    emitter.emit_y(-0.0004f, Motion::TRAVEL);
    emitter.emit_y(74.0f, Motion::EXTRUDE);
    emitter.emit_xy(-0.0004f, 20.5f);
    emitter.lift_z(0.1);
    // E after three extruding moves is 0.036, so moving it by -1.0 prints -0.964.
    emitter.move_e(-1.0);
    // travel_to resets Z to 0.300, so the travel_keep_z that follows also prints Z0.300;
    // move_y(73.2) - 20.5 gives 52.700.
    emitter.travel_to(90, -35);
    emitter.travel_keep_z(-70, 74);
    emitter.move_y(73.2);
    const std::vector<std::string> expected = {"G90\n",
                                               "G1 F300 Z0.300\n",
                                               "M106 S210\n",
                                               "M109 S210\n",
                                               "G1 F300 X110.000\n",
                                               "G1 F300 E0.012 X20.000\n",
                                               "G1 F300 Y-20.500\n",
                                               "G1 F300 E0.024 Y53.500\n",
                                               "G1 F300 E0.036 X110.000 Y0.000\n",
                                               "G1 Z0.400\n",
                                               "G1 E-0.964\n",
                                               "G1 F300 X200.000 Y-55.500 Z0.300\n",
                                               "G1 F300 X40.000 Y53.500 Z0.300\n",
                                               "G1 Y52.700\n"};
    EXPECT_EQ(sink.lines, expected);
}

// A centre of 0,0 leaves every value as it is: a negative zero still prints
// with its sign, as it does without a centre.
TEST(Emitter, ZeroBedCentreKeepsNegativeZero) {
    const EntryTexts texts = make_texts("0.3", "210", "300");
    CollectingSink sink;
    // With the X centre at 0.0, adding it would give +0.0 in IEEE arithmetic, so X-0.000 shows
    // that a zero centre leaves the value untouched.
    GcodeEmitter emitter(texts, sink, BedCentre{0.0, -0.0});
    emitter.emit_xy(-0.0f, -0.0f);
    emitter.travel_keep_z(-0.0, -0.0);
    EXPECT_EQ(sink.lines[0], "G1 F300 E0.012 X-0.000 Y-0.000\n");
    EXPECT_EQ(sink.lines[1], "G1 F300 X-0.000 Y-0.000 Z0.300\n");
}

// Ten lifts of 0.1 on the start 0.3 must print 1.300, so repeated summing in binary floating point
// must not make it drop to 1.299.
TEST(Emitter, TenthLiftFromPointThreePrintsOnePointThree) {
    Fixture f;
    for (int i = 0; i < 10; ++i) f.emitter.lift_z(0.1);
    EXPECT_EQ(f.sink.lines.back(), "G1 Z1.300\n");
}

// x goes to both emit_x and emit_xy, so the two expected lines show where the dead band applies
// and where it does not.
struct DeadBandCase {
    float x;
    const char* x_line;   // emit_x, travel
    const char* xy_line;  // emit_xy with y 0, no dead band
};

TEST(Emitter, DeadBandOnlyInEmitX) {
    // emit_x prints X0.000 for every x here from -0.00050892 up to 0.009 but keeps -0.001 and
    // 0.0090001. emit_xy rounds plainly: -0.00050892 gives -0.001, 0.0085 gives 0.009, and
    // -0.00049366 keeps its sign as -0.000.
    const DeadBandCase cases[] = {
        {-0.00050892f, "G1 F300 X0.000\n", "G1 F300 E0.012 X-0.001 Y0.000\n"},
        {0.00049366f, "G1 F300 X0.000\n", "G1 F300 E0.012 X0.000 Y0.000\n"},
        {-0.00049366f, "G1 F300 X0.000\n", "G1 F300 E0.012 X-0.000 Y0.000\n"},
        {0.0085f, "G1 F300 X0.000\n", "G1 F300 E0.012 X0.009 Y0.000\n"},
        {0.009f, "G1 F300 X0.000\n", "G1 F300 E0.012 X0.009 Y0.000\n"},
        {-0.001f, "G1 F300 X-0.001\n", "G1 F300 E0.012 X-0.001 Y0.000\n"},
        {0.0090001f, "G1 F300 X0.009\n", "G1 F300 E0.012 X0.009 Y0.000\n"},
    };
    for (const DeadBandCase& c : cases) {
        Fixture f;
        f.emitter.emit_x(c.x, Motion::TRAVEL);
        f.emitter.emit_xy(c.x, 0.0f);
        // emit_y has no dead band: a small negative value prints Y-0.000 with its sign.
        f.emitter.emit_y(-0.00049366f, Motion::TRAVEL);
        EXPECT_EQ(f.sink.lines[0], c.x_line) << c.x;
        EXPECT_EQ(f.sink.lines[1], c.xy_line) << c.x;
        EXPECT_EQ(f.sink.lines[2], "G1 F300 Y-0.000\n");
    }
}

// E is summed as a float, 0.012 per extruding move: 10000 moves reach 120.007 rather than 120.000,
// and 100000 reach 1200.268. These drifted values are the expected ones.
TEST(Emitter, ExtrusionDriftsInSinglePrecision) {
    const struct {
        int steps;
        const char* line;
    } cases[] = {{1, "G1 F300 E0.012 Y0.000\n"},
                 {2, "G1 F300 E0.024 Y0.000\n"},
                 {3, "G1 F300 E0.036 Y0.000\n"},
                 {10000, "G1 F300 E120.007 Y0.000\n"},
                 {100000, "G1 F300 E1200.268 Y0.000\n"}};
    for (const auto& c : cases) {
        Fixture f;
        for (int i = 0; i < c.steps; ++i) f.emitter.emit_y(0.0f, Motion::EXTRUDE);
        EXPECT_EQ(f.sink.lines.back(), c.line) << c.steps;
    }
}

// Travel moves write lines but must leave E at zero, as read back through extrusion_e.
TEST(Emitter, TravelLinesLeaveExtrusionAlone) {
    Fixture f;
    f.emitter.emit_x(1, Motion::TRAVEL);
    f.emitter.emit_y(1, Motion::TRAVEL);
    f.emitter.travel_to(1, 1);
    f.emitter.move_y(1);
    EXPECT_EQ(f.emitter.extrusion_e(), 0.0f);
}

// The z text is read as a number prefix: "5-3" stops at 5, while "" and "-" give 0. A leading
// minus keeps its sign even on zero, which signbit checks. The preamble prints the float with
// three decimals, so 199.9995 gives 199.999.
TEST(Emitter, ZStartValue) {
    const struct {
        const char* text;
        double value;
        bool negative;
        const char* preamble_z;
    } cases[] = {
        {"-12.5", -12.5, true, "G1 F300 Z-12.500\n"},
        {"-", 0.0, true, "G1 F300 Z-0.000\n"},
        {"5-3", 5.0, false, "G1 F300 Z5.000\n"},
        {"", 0.0, false, "G1 F300 Z0.000\n"},
        {"0.3", 0.3, false, "G1 F300 Z0.300\n"},
        {"-.", 0.0, true, "G1 F300 Z-0.000\n"},
        {"0.0025", 0.0025, false, "G1 F300 Z0.002\n"},  // printed from the float
        {"199.9995", 199.9995, false, "G1 F300 Z199.999\n"},
    };
    for (const auto& c : cases) {
        Fixture f(c.text);
        EXPECT_EQ(f.emitter.z_start_value(), c.value) << c.text;
        EXPECT_EQ(std::signbit(f.emitter.z_start_value()), c.negative) << c.text;
        f.emitter.write_preamble();
        EXPECT_EQ(f.sink.lines[1], c.preamble_z) << c.text;
    }
    // current_z is a float, and 0.3 in single precision is 0.300000012.
    Fixture point_three("0.3");
    EXPECT_EQ(point_three.emitter.current_z(), 0.300000012f);
}

// Texts go out as typed, so speed "0300" prints F0300, while z "0" is printed from its value as
// Z0.000.
TEST(Emitter, TextsAreWrittenAsTyped) {
    Fixture f("0", "260", "0300");
    f.emitter.write_preamble();
    f.emitter.emit_xy(1, 1);
    EXPECT_EQ(f.sink.lines[1], "G1 F0300 Z0.000\n");
    EXPECT_EQ(f.sink.lines[2], "M106 S260\n");
    EXPECT_EQ(f.sink.lines[3], "M109 S260\n");
    EXPECT_EQ(f.sink.lines[4], "G1 F0300 E0.012 X1.000 Y1.000\n");
}

TEST(Emitter, Header) {
    // The expected Generated line is the UTC time of the stamp, so the time zone is set first.
    use_utc_time_zone();
    Fixture f("0.3", "210", "300");
    f.emitter.write_header(1767603787);  // Mon 5 Jan 2026 09:03:07 UTC
    ASSERT_EQ(f.sink.lines.size(), 5u);
    EXPECT_EQ(f.sink.lines[0], "; Generated at Mon Jan  5 09:03:07 2026\n");
    EXPECT_EQ(f.sink.lines[1], "; With z_start: 0.3 heat temp: 210 speed: 300\n");
    EXPECT_EQ(f.sink.lines[2],
              "; Author: visor " VISOR_VERSION ", G-code generator for the visor\n");
    EXPECT_EQ(f.sink.lines[3], "; Website: none\n");
    EXPECT_EQ(f.sink.lines[4], "; E-mail: none\n");
    // Every header line, its newline included, stays within 63 bytes for these texts.
    for (const std::string& line : f.sink.lines) EXPECT_LE(line.size(), 63u) << line;
}

// Ten-character texts push the parameter line to 67 bytes, past the 63 of the default texts, and
// it is still written whole.
TEST(Emitter, ParameterLineWithTenCharacterTextsIs67Bytes) {
    Fixture f("-0.0000001", "0000000210", "0000000300");
    f.emitter.write_header(0);
    EXPECT_EQ(f.sink.lines[1],
              "; With z_start: -0.0000001 heat temp: 0000000210 speed: 0000000300\n");
    EXPECT_EQ(f.sink.lines[1].size(), 67u);
}

}  // namespace
