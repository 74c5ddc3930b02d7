#pragma once

#include <vector>

class GcodeEmitter;

// A tool path of single coordinates, traced along X or Y.
class AxisPath {
public:
    // Appends from, from - 0.1, ... while the value is above `to`.
    void fill_descending(float from, float to);
    // Appends from, from + 0.1, ... while the value is below `to`.
    void fill_ascending(float from, float to);

    // One X move line per value, first to last.
    void trace_x(GcodeEmitter& emitter, bool travel) const;
    // One extruding X move line per value, last to first.
    void trace_x_reversed(GcodeEmitter& emitter);
    // One Y move line per value, first to last.
    void trace_y(GcodeEmitter& emitter, bool travel) const;
    // One extruding Y move line per value, last to first.
    void trace_y_reversed(GcodeEmitter& emitter);

    void clear() { values.clear(); }
    void reverse();

    std::vector<float> values;
};

struct Point {
    float x;
    float y;
};

// A tool path of (x, y) points, traced as XY moves.
class PointPath {
public:
    // Appends points stepping x by +0.1 while x < end.x; y steps by +0.032 when
    // end.x > 0, else by -0.032.
    void fill_slope_rightward(Point start, Point end);
    // Appends points stepping x by -0.1 while x > end.x; y steps by +0.032 when
    // end.x < 0, else by -0.032.
    void fill_slope_leftward(Point start, Point end);
    // Appends points stepping y by +0.1 at start.x while y < end.y.
    void fill_column(Point start, Point end);

    // One extruding XY move line per point, first to last.
    void trace_xy(GcodeEmitter& emitter) const;
    // One extruding XY move line per point, last to first.
    void trace_xy_reversed(GcodeEmitter& emitter);

    // Adds d to every x (or y), in single precision.
    void shift_x(float d);
    void shift_y(float d);

    void clear() { points.clear(); }
    void reverse();

    std::vector<Point> points;
};
