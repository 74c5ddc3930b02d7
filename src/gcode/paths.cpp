/*
 * Fills paths by repeated fixed steps and turns them into move lines through the emitter. Each
 * step is added in double to the widened float and rounded back to float, so the next step starts
 * from the rounded value.
 */
#include "gcode/paths.h"

#include "gcode/emitter.h"

namespace {

constexpr double STEP = 0.1;
constexpr double SLOPE_STEP = 0.032;

// For example, -71 plus 0.1 gives the float nearest -70.9, and the next step adds 0.1 to that
// float rather than to -70.9 exactly.
float stepped(float v, double step) {
    return static_cast<float>(static_cast<double>(v) + step);
}

}  // namespace

void AxisPath::fill_descending(float from, float to) {
    // The loop stops once v is no longer above `to`, so `to` itself is never appended, and a
    // `from` at or below `to` leaves the path empty.
    for (float v = from; v > to; v = stepped(v, -STEP)) values.push_back(v);
}

void AxisPath::fill_ascending(float from, float to) {
    for (float v = from; to > v; v = stepped(v, STEP)) values.push_back(v);
}

void AxisPath::trace_x(GcodeEmitter& emitter, Motion motion) const {
    for (float v : values) emitter.emit_x(v, motion);
}

void AxisPath::trace_x_reversed(GcodeEmitter& emitter) const {
    for (auto v = values.rbegin(); v != values.rend(); ++v) emitter.emit_x(*v, Motion::EXTRUDE);
}

void AxisPath::trace_y(GcodeEmitter& emitter, Motion motion) const {
    for (float v : values) emitter.emit_y(v, motion);
}

void AxisPath::trace_y_reversed(GcodeEmitter& emitter) const {
    for (auto v = values.rbegin(); v != values.rend(); ++v) emitter.emit_y(*v, Motion::EXTRUDE);
}

void PointPath::fill_slope_rightward(Point start, float end_x) {
    // The sign of end_x picks the y direction: a run toward a positive x climbs, and one toward
    // zero or a negative x falls.
    const double slope = end_x > 0 ? SLOPE_STEP : -SLOPE_STEP;
    for (Point p = start; end_x > p.x; p = {stepped(p.x, STEP), stepped(p.y, slope)}) {
        points.push_back(p);
    }
}

void PointPath::fill_slope_leftward(Point start, float end_x) {
    const double slope = end_x < 0 ? SLOPE_STEP : -SLOPE_STEP;
    for (Point p = start; p.x > end_x; p = {stepped(p.x, -STEP), stepped(p.y, slope)}) {
        points.push_back(p);
    }
}

void PointPath::fill_column(Point start, float end_y) {
    for (float y = start.y; end_y > y; y = stepped(y, STEP)) points.push_back({start.x, y});
}

void PointPath::trace_xy(GcodeEmitter& emitter) const {
    for (const Point& p : points) emitter.emit_xy(p.x, p.y);
}

void PointPath::trace_xy_reversed(GcodeEmitter& emitter) const {
    for (auto p = points.rbegin(); p != points.rend(); ++p) emitter.emit_xy(p->x, p->y);
}

void PointPath::shift_x(float d) {
    // This sum is made in float, unlike the fill steps, which go through double.
    for (Point& p : points) p.x = p.x + d;
}

void PointPath::shift_y(float d) {
    for (Point& p : points) p.y = p.y + d;
}
