#pragma once

#include "gcode/paths.h"

// The 20 tool paths of the visor, named after their place on the object.
struct VisorPathSet {
    AxisPath x_span_71;
    AxisPath x_span_70;
    AxisPath x_half_70;
    AxisPath y_span_full;
    AxisPath y_side;
    AxisPath y_side_short;
    AxisPath y_side_tip;
    PointPath front_left;
    PointPath front_right;
    PointPath corner_left_inner;
    PointPath corner_left_outer;
    PointPath corner_right_inner;
    PointPath corner_right_outer;
    PointPath nose_left_outer;
    PointPath nose_left_inner;
    PointPath nose_right_inner;
    PointPath nose_right_outer;
    AxisPath y_nose;
    PointPath column_left;
    PointPath column_right;
};

// Fills the 20 empty paths; the result is the same on every run.
void build_path_set(VisorPathSet& paths);
