#pragma once

// What the whole object needs of the printer, the same for every run: the
// three entry values change neither the extruder coordinate nor any move length.
struct ObjectMeasure {
    double path_mm;  // every move of the file: XYZ lengths, and E alone where nothing else moves
    float final_e;   // the extruder coordinate after the last line, in mm of filament
};

// The object's figures, kept here so that the tool shows them at once instead
// of generating the object a second time; the tests measure every line of
// generated objects against them.
constexpr ObjectMeasure OBJECT_MEASURE = {393343.24444903771, 44206.69140625f};

// The least time, in minutes, that `path_mm` of moves take at `feed_mm_per_min`
// (no accelerations); 0 for a feed rate that is not positive.
double print_minutes(double path_mm, double feed_mm_per_min);
