/*
 * Adds the path time at the feed rate to the dwell time, in minutes.
 */
#include "gcode/print_measure.h"

double print_minutes(const ObjectMeasure& measure, double feed_mm_per_min) {
    const double moving = feed_mm_per_min > 0.0 ? measure.path_mm / feed_mm_per_min : 0.0;
    return moving + measure.dwell_seconds / 60.0;
}
