#include "gcode/print_measure.h"

double print_minutes(double path_mm, double feed_mm_per_min) {
    return feed_mm_per_min > 0.0 ? path_mm / feed_mm_per_min : 0.0;
}
