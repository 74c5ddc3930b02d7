#pragma once

// What the whole object needs of the printer, the same for every run: the
// three entry values change neither the extruder coordinate nor any move length.
struct ObjectMeasure {
    double path_mm;  // every move of the file: XYZ lengths, and E alone where nothing else moves
    double dwell_seconds;  // the pauses the file commands (G4)
    float final_e;         // the extruder coordinate after the last line, in mm of filament
    // Where the nozzle goes, in mm, from a bed origin at its centre: the least
    // and greatest X and Y, and the greatest Z above the height typed.
    double x_min, x_max, y_min, y_max;
    double z_rise;
};

// The object's figures, kept here so that the tool shows them at once instead
// of generating the object a second time; the tests measure every line of
// generated objects against them.
constexpr ObjectMeasure OBJECT_MEASURE = {
    393343.24444903771, 64.0, 44206.69140625f, -90.0, 93.8, -96.398, 74.0, 194.103};

// The least time, in minutes, that the object takes at `feed_mm_per_min`: every
// move at that feed rate (no accelerations) and the pauses; the pauses alone for
// a feed rate that is not positive.
double print_minutes(const ObjectMeasure& measure, double feed_mm_per_min);
