#pragma once

#include <cstddef>

#include "gcode/line_sink.h"

// Measures G-code moves as the lines reach it, as a printer without
// accelerations would take them: an X, Y or Z move counts its straight-line
// length, a move of the extruder alone counts how far E goes; each at the last
// feed rate (F, in mm/min) in force. An axis whose position is not known yet
// (the first move after power-on) counts nothing on that move.
class MoveMeasure : public LineSink {
public:
    void send_line(const char* text, size_t length) override;

    // Total length of the moves so far, in mm.
    double length_mm() const { return length_mm_; }
    // Sum over the moves so far of their length divided by their feed rate.
    double minutes() const { return minutes_; }

private:
    static constexpr int AXES = 3;  // X, Y, Z
    double position_[AXES] = {};
    bool known_[AXES] = {};
    double e_ = 0.0;
    double feed_ = 0.0;
    double length_mm_ = 0.0;
    double minutes_ = 0.0;
};

// What the whole object needs of the printer, the same for every run: the
// three entry values change neither the extruder coordinate nor any move length.
struct ObjectMeasure {
    double path_mm;  // every move of the file, measured as MoveMeasure does
    float final_e;   // the extruder coordinate after the last line, in mm of filament
};

// Generates the whole object into a MoveMeasure: about a second, the
// generator's own time and the reading of every line.
ObjectMeasure measure_object();

// The object's figures as measure_object() gives them, kept here so that the
// tool shows them at once instead of generating the object a second time; the
// tests check them against measure_object() and against runs with other entries.
constexpr ObjectMeasure OBJECT_MEASURE = {393343.24444903771, 44206.69140625f};

// The least time, in minutes, that `path_mm` of moves take at `feed_mm_per_min`
// (no accelerations); 0 for a feed rate that is not positive.
double print_minutes(double path_mm, double feed_mm_per_min);
