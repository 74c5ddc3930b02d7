#pragma once

#include <vector>

#include "gcode/motion.h"

class GcodeEmitter;

// A tool path of single coordinates, traced along X or Y.
class AxisPath {
public:
    // Appends from, from - 0.1, ... while the value is above `to`.
    void fill_descending(float from, float to);
    // Appends from, from + 0.1, ... while the value is below `to`.
    void fill_ascending(float from, float to);

    // One X move line per value, first to last.
    void trace_x(GcodeEmitter& emitter, Motion motion) const;
    // One extruding X move line per value, last to first.
    void trace_x_reversed(GcodeEmitter& emitter) const;
    // One Y move line per value, first to last.
    void trace_y(GcodeEmitter& emitter, Motion motion) const;
    // One extruding Y move line per value, last to first.
    void trace_y_reversed(GcodeEmitter& emitter) const;

    std::vector<float> values;
};

struct Point {
    float x;
    float y;
};

// A tool path of (x, y) points, traced as XY moves.
class PointPath {
public:
    // Appends points stepping x by +0.1 while x < end_x; y steps by +0.032 when
    // end_x > 0, else by -0.032.
    void fill_slope_rightward(Point start, float end_x);
    // Appends points stepping x by -0.1 while x > end_x; y steps by +0.032 when
    // end_x < 0, else by -0.032.
    void fill_slope_leftward(Point start, float end_x);
    // Appends points stepping y by +0.1 at start.x while y < end_y.
    void fill_column(Point start, float end_y);

    // One extruding XY move line per point, first to last.
    void trace_xy(GcodeEmitter& emitter) const;
    // One extruding XY move line per point, last to first.
    void trace_xy_reversed(GcodeEmitter& emitter) const;

    // Adds d to every x (or y), in single precision.
    void shift_x(float d);
    void shift_y(float d);

    std::vector<Point> points;
};
