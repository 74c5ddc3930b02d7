#pragma once

#include <cstddef>

#include "gcode/entry_texts.h"
#include "gcode/line_sink.h"
#include "gcode/print_measure.h"

// Measures G-code moves as the lines reach it, as a printer without
// accelerations would take them: an X, Y or Z move counts its straight-line
// length, a move of the extruder alone counts how far E goes; each at the last
// feed rate (F, in mm/min) in force. An axis whose position is not known yet
// (the first move after power-on) counts nothing on that move. A pause (G4,
// S in seconds or P in milliseconds) counts its time.
class MoveMeasure : public LineSink {
public:
    void send_line(const char* text, size_t length) override;

    // Total length of the moves so far, in mm.
    double length_mm() const { return length_mm_; }
    // Sum over the moves so far of their length divided by their feed rate,
    // and of the pauses.
    double minutes() const { return minutes_; }
    // The pauses so far, in seconds.
    double dwell_seconds() const { return dwell_seconds_; }
    // The least and greatest value that axis `a` (0: X, 1: Y, 2: Z) was moved to.
    double least(int a) const { return least_[a]; }
    double greatest(int a) const { return greatest_[a]; }

private:
    static constexpr int AXES = 3;  // X, Y, Z
    double position_[AXES] = {};
    bool known_[AXES] = {};
    double e_ = 0.0;
    double feed_ = 0.0;
    double length_mm_ = 0.0;
    double minutes_ = 0.0;
    double dwell_seconds_ = 0.0;
    double least_[AXES] = {1e300, 1e300, 1e300};
    double greatest_[AXES] = {-1e300, -1e300, -1e300};
};

// The object's figures from a measure of its every line, the extrusion after
// the last line and the entries it was written for.
ObjectMeasure object_measure_of(const MoveMeasure& measure, float final_e, const EntryTexts& texts);

// Generates the whole object into a MoveMeasure: about a second, the
// generator's own time and the reading of every line.
ObjectMeasure measure_object();
