/*
 * Checks the single-axis and point path builders, every path that build_path_set puts in a
 * VisorPathSet, and the traversals that write paths through a GcodeEmitter. Counts and first
 * values are compared exactly. Last values are compared with expect_float, since the builders do
 * not land exactly on the far end. The traversal tests collect the emitted lines in a
 * CollectingSink, with a speed of "300". Each extruding line adds 0.012 to E, and the emitter
 * carries that total across calls.
 */
#include "gcode/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "support/line_kinds.h"

namespace {

// The nose paths run between these two heights, 4 apart; y_nose climbs from TIP_Y to NOSE_Y in 41
// values.
constexpr float TIP_Y = -96.398f;
constexpr float NOSE_Y = -92.398f;

// Near enough to name one float: well under the spacing of floats at these magnitudes.
void expect_float(float actual, double expected, const char* what) {
    // The bound is 2e-6 times the expected value, never below 2e-6, plus 1e-8. For -96.398 that
    // gives about 1.93e-4.
    EXPECT_NEAR(actual, expected, 2e-6 * std::max(1.0, std::fabs(expected)) + 1e-8) << what;
}

struct AxisCase {
    const char* name;
    bool ascending;
    float from;
    float to;
    size_t count;
    // This is read only when count is above zero.
    double last;
};

// The counts fit a step of 0.1 that includes the start: 142 / 0.1 + 1 = 1421 for -71..71. For 74
// down to TIP_Y, 170.398 / 0.1 gives 1704 values, stopping before the tip. The last values fall
// short of the far end, such as 0.00049366 instead of 0. Equal bounds give an empty path.
TEST(AxisBuilders, CountsAndLastValues) {
    const AxisCase cases[] = {
        {"asc -71..71", true, -71, 71, 1421, 70.99898529},
        {"asc -70..70", true, -70, 70, 1401, 69.99901581},
        {"desc 70..0", false, 70, 0, 701, 0.00049366},
        {"desc 74..-74", false, 74, -74, 1481, -73.99889374},
        {"desc -70..-74", false, -70, -74, 41, -73.99993896},
        {"desc 74..tip", false, 74, TIP_Y, 1704, -96.29855347},
        {"asc tip..nose", true, TIP_Y, NOSE_Y, 41, -92.39806366},
        {"asc 5..5", true, 5, 5, 0, 0},
        {"desc 5..5", false, 5, 5, 0, 0},
    };
    for (const AxisCase& c : cases) {
        AxisPath p;
        if (c.ascending)
            p.fill_ascending(c.from, c.to);
        else
            p.fill_descending(c.from, c.to);
        // ASSERT moves on to the next case before front() and back() are called on an empty
        // vector.
        ASSERT_EQ(p.values.size(), c.count) << c.name;
        if (c.count == 0) continue;
        // The first value must be the start exactly; only the last value is given a tolerance.
        EXPECT_EQ(p.values.front(), c.from) << c.name;
        expect_float(p.values.back(), c.last, c.name);
    }
}

struct PointCase {
    const char* name;
    enum { RIGHT, LEFT, COLUMN } builder;
    Point start;
    float end;  // x for the slopes, y for the column
    size_t count;
    double last_x;
    double last_y;
};

// Each slope starts at its given point and runs in x to end. The y value falls or rises along the
// way: from (-70, -74) it reaches about -96.398 at x near 0. The column keeps x at -90 and climbs
// from y -35 to about 31.9 in 670 points.
TEST(PointBuilders, CountsAndLastPoints) {
    const PointCase cases[] = {
        {"right to 0, y falls", PointCase::RIGHT, {-70, -74}, 0, 701, -0.00049366, -96.39837646},
        {"right to 70, y rises", PointCase::RIGHT, {0, TIP_Y}, 70, 701, 69.99950409, -73.99962616},
        {"right to -54", PointCase::RIGHT, {-70, -70}, -54, 161, -54.00024414, -75.11962891},
        {"left to 54", PointCase::LEFT, {70, -70}, 54, 161, 54.00024414, -75.11962891},
        {"left to -10, y rises", PointCase::LEFT, {0, TIP_Y}, -10, 100, -9.90000153, -93.23023224},
        {"column", PointCase::COLUMN, {-90, -35}, 32, 670, -90, 31.90012550},
        {"right, nothing", PointCase::RIGHT, {5, 0}, 5, 0, 0, 0},
    };
    for (const PointCase& c : cases) {
        PointPath p;
        // The three checks are independent, and each case's builder matches exactly one of them.
        if (c.builder == PointCase::RIGHT) p.fill_slope_rightward(c.start, c.end);
        if (c.builder == PointCase::LEFT) p.fill_slope_leftward(c.start, c.end);
        if (c.builder == PointCase::COLUMN) p.fill_column(c.start, c.end);
        ASSERT_EQ(p.points.size(), c.count) << c.name;
        if (c.count == 0) continue;
        EXPECT_EQ(p.points.front().x, c.start.x) << c.name;
        EXPECT_EQ(p.points.front().y, c.start.y) << c.name;
        expect_float(p.points.back().x, c.last_x, c.name);
        expect_float(p.points.back().y, c.last_y, c.name);
    }
}

struct SetAxisRow {
    // A pointer to member lets one loop check every path of the set and name it in a failure.
    AxisPath VisorPathSet::*path;
    const char* name;
    size_t count;
    double first;
    double last;
};

struct SetPointRow {
    PointPath VisorPathSet::*path;
    const char* name;
    size_t count;
    Point first;
    double last_x;
    double last_y;
};

TEST(VisorPathSet, EveryPathAsBuilt) {
    VisorPathSet s;
    // Every path in the set is checked by name, count, first value and last value. The x_span_71
    // value at index 710 is also checked, since the dead-band test below traces it.
    build_path_set(s);
    const SetAxisRow axis[] = {
        {&VisorPathSet::x_span_71, "x_span_71", 1421, -71, 70.998985},
        {&VisorPathSet::x_span_70, "x_span_70", 1401, -70, 69.999016},
        {&VisorPathSet::x_half_70, "x_half_70", 701, 70, 0.000494},
        {&VisorPathSet::y_span_full, "y_span_full", 1704, 74, -96.298553},
        {&VisorPathSet::y_side, "y_side", 1481, 74, -73.998894},
        {&VisorPathSet::y_side_short, "y_side_short", 1441, 74, -69.998955},
        {&VisorPathSet::y_side_tip, "y_side_tip", 41, -70, -73.999939},
        {&VisorPathSet::y_nose, "y_nose", 41, TIP_Y, -92.398064},
    };
    const SetPointRow points[] = {
        {&VisorPathSet::front_left, "front_left", 701, {-70, -74}, -0.000494, -96.398376},
        {&VisorPathSet::front_right, "front_right", 701, {0, TIP_Y}, 69.999504, -73.999626},
        {&VisorPathSet::corner_left_inner,
         "corner_left_inner",
         161,
         {-70, -70},
         -54.000244,
         -75.119629},
        {&VisorPathSet::corner_left_outer,
         "corner_left_outer",
         161,
         {-70, -74},
         -54.000244,
         -79.119629},
        {&VisorPathSet::corner_right_inner,
         "corner_right_inner",
         161,
         {70, -70},
         54.000244,
         -75.119629},
        {&VisorPathSet::corner_right_outer,
         "corner_right_outer",
         161,
         {70, -74},
         54.000244,
         -79.119629},
        {&VisorPathSet::nose_left_outer, "nose_left_outer", 100, {0, TIP_Y}, -9.900002, -93.230232},
        {&VisorPathSet::nose_left_inner,
         "nose_left_inner",
         100,
         {0, NOSE_Y},
         -9.900002,
         -89.230232},
        {&VisorPathSet::nose_right_inner,
         "nose_right_inner",
         100,
         {0, NOSE_Y},
         9.900002,
         -89.230232},
        {&VisorPathSet::nose_right_outer,
         "nose_right_outer",
         100,
         {0, TIP_Y},
         9.900002,
         -93.230232},
        {&VisorPathSet::column_left, "column_left", 670, {-90, -35}, -90, 31.900126},
        {&VisorPathSet::column_right, "column_right", 670, {90, -35}, 90, 31.900126},
    };
    size_t total = 0;
    for (const SetAxisRow& r : axis) {
        const auto& v = (s.*r.path).values;
        total += v.size();
        ASSERT_EQ(v.size(), r.count) << r.name;
        // first is stored as a double, so it is cast to float to compare with the float the
        // builder starts from, such as TIP_Y.
        EXPECT_EQ(v.front(), static_cast<float>(r.first)) << r.name;
        expect_float(v.back(), r.last, r.name);
    }
    for (const SetPointRow& r : points) {
        const auto& p = (s.*r.path).points;
        total += p.size();
        ASSERT_EQ(p.size(), r.count) << r.name;
        EXPECT_EQ(p.front().x, r.first.x) << r.name;
        EXPECT_EQ(p.front().y, r.first.y) << r.name;
        expect_float(p.back().x, r.last_x, r.name);
        expect_float(p.back().y, r.last_y, r.name);
    }
    // 12017 is the 8231 axis values plus the 3786 points listed in the rows above, so no path
    // holds more or fewer than its row states.
    EXPECT_EQ(total, 12017u);
    // A column fill never changes x.
    for (const Point& p : s.column_left.points) EXPECT_EQ(p.x, -90.0f);
    // This is -71 plus 710 steps of 0.1, which would be 0 exactly. The path holds about -0.000509
    // there instead.
    expect_float(s.x_span_71.values[710], -0.000509, "711th of x_span_71");
}

TEST(VisorPathSet, SlopeDirections) {
    VisorPathSet s;
    build_path_set(s);
    // The direction of the second point from the first shows which way each slope runs in y.
    EXPECT_LT(s.front_left.points[1].y, s.front_left.points[0].y);
    EXPECT_GT(s.front_right.points[1].y, s.front_right.points[0].y);
    EXPECT_LT(s.corner_right_outer.points[1].y, s.corner_right_outer.points[0].y);
    EXPECT_GT(s.nose_left_inner.points[1].y, s.nose_left_inner.points[0].y);
}

struct TraceFixture {
    // Members are initialised in declaration order, so texts and sink exist before the emitter
    // receives them. The speed is copied in after the emitter is built, and the F300 in the
    // expected lines shows it is read when each line is written.
    TraceFixture() : emitter(texts, sink) { std::strcpy(texts.speed_text, "300"); }
    EntryTexts texts;
    CollectingSink sink;
    GcodeEmitter emitter;
};

// The paths are traced through const references, so these calls compile only if the reversed
// traces leave the paths unchanged. An X trace writes only X and a Y trace only Y. E grows by
// 0.012 per line across all three calls, from 0.012 to 0.096.
TEST(Traversals, ReversedTracesBackwardsAndLeavesThePathAlone) {
    TraceFixture f;
    AxisPath axis;
    axis.values = {1, 2, 3};
    const AxisPath& read_only_axis = axis;
    read_only_axis.trace_x_reversed(f.emitter);
    read_only_axis.trace_y_reversed(f.emitter);
    PointPath points;
    points.points = {{1, 10}, {2, 20}};
    const PointPath& read_only_points = points;
    read_only_points.trace_xy_reversed(f.emitter);
    const std::vector<std::string> expected = {
        "G1 F300 E0.012 X3.000\n",         "G1 F300 E0.024 X2.000\n",
        "G1 F300 E0.036 X1.000\n",         "G1 F300 E0.048 Y3.000\n",
        "G1 F300 E0.060 Y2.000\n",         "G1 F300 E0.072 Y1.000\n",
        "G1 F300 E0.084 X2.000 Y20.000\n", "G1 F300 E0.096 X1.000 Y10.000\n"};
    EXPECT_EQ(f.sink.lines, expected);
    EXPECT_EQ(axis.values, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(points.points.front().x, 1.0f);
}

// The two TRAVEL lines leave E at zero, so the second EXTRUDE line reaches 0.024 rather than
// 0.048.
TEST(Traversals, MotionDecidesExtrusion) {
    TraceFixture f;
    AxisPath axis;
    axis.values = {1, 2};
    axis.trace_y(f.emitter, Motion::TRAVEL);
    EXPECT_EQ(f.emitter.extrusion_e(), 0.0f);
    axis.trace_y(f.emitter, Motion::EXTRUDE);
    EXPECT_EQ(f.sink.lines.back(), "G1 F300 E0.024 Y2.000\n");
}

TEST(Traversals, DeadBandValueOfTheRailBothWays) {
    TraceFixture f;
    VisorPathSet s;
    build_path_set(s);
    s.x_span_71.trace_x(f.emitter, Motion::EXTRUDE);
    EXPECT_NE(f.sink.lines[709].find(" X-0.101\n"), std::string::npos);
    EXPECT_NE(f.sink.lines[710].find(" X0.000\n"), std::string::npos);
    EXPECT_NE(f.sink.lines[711].find(" X0.099\n"), std::string::npos);
    f.sink.lines.clear();
    s.x_span_71.trace_x_reversed(f.emitter);
    EXPECT_NE(f.sink.lines[1420 - 710].find(" X0.000\n"), std::string::npos);
}

// The expected x is worked in float, so exact equality holds only if each shift adds in single
// precision. shift_y moves every point, as the second point's y of 2 becoming 1 shows.
TEST(Edits, ShiftsAccumulateInSinglePrecision) {
    PointPath p;
    p.points = {{-90, -35}, {1, 2}};
    p.shift_x(0.76f);
    p.shift_x(0.76f);
    p.shift_y(-1.0f);
    EXPECT_EQ(p.points[0].x, (-90.0f + 0.76f) + 0.76f);
    EXPECT_EQ(p.points[1].y, 1.0f);
}

}  // namespace
