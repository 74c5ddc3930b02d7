/*
 * Fills each path of the set from fixed float coordinates: straight spans along one axis, sloped
 * front, corner and nose runs, and the two vertical columns. The stepping is the same on every
 * run, so the paths are too.
 */
#include "gcode/path_set.h"

#include <cmath>

void build_path_set(VisorPathSet& s) {
    const float tip_y = -96.398f;
    const float nose_y = -92.398f;
    // a71 and a70 are 71 and 70 as floats, and c54 is 70 minus 16, taken in double and rounded to
    // float.
    const float a71 = static_cast<float>(std::fabs(-71.0));
    const float a70 = static_cast<float>(std::fabs(-70.0));
    const float c54 = static_cast<float>(static_cast<double>(a70) - 16.0);

    s.x_span_71.fill_ascending(-71.0f, a71);
    s.x_span_70.fill_ascending(-70.0f, a70);
    s.x_half_70.fill_descending(a70, 0.0f);
    s.y_span_full.fill_descending(74.0f, tip_y);
    s.y_side.fill_descending(74.0f, -74.0f);
    s.y_side_short.fill_descending(74.0f, -70.0f);
    s.y_side_tip.fill_descending(-70.0f, -74.0f);
    s.front_left.fill_slope_rightward({-70.0f, -74.0f}, 0.0f);
    // front_right starts at the tip and moves toward x = 70, its y climbing 0.032 for each 0.1
    // step in x.
    s.front_right.fill_slope_rightward({0.0f, tip_y}, a70);
    s.corner_left_inner.fill_slope_rightward({-70.0f, -70.0f}, -54.0f);
    s.corner_left_outer.fill_slope_rightward({-70.0f, -74.0f}, -54.0f);
    s.corner_right_inner.fill_slope_leftward({a70, -70.0f}, c54);
    s.corner_right_outer.fill_slope_leftward({a70, -74.0f}, c54);
    s.nose_left_outer.fill_slope_leftward({0.0f, tip_y}, -10.0f);
    s.nose_left_inner.fill_slope_leftward({0.0f, nose_y}, -10.0f);
    s.nose_right_inner.fill_slope_rightward({0.0f, nose_y}, 10.0f);
    s.nose_right_outer.fill_slope_rightward({0.0f, tip_y}, 10.0f);
    s.y_nose.fill_ascending(tip_y, nose_y);
    s.column_left.fill_column({-90.0f, -35.0f}, 32.0f);
    s.column_right.fill_column({90.0f, -35.0f}, 32.0f);
}
