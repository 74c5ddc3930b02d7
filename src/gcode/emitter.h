#pragma once

#include <cstddef>
#include <ctime>

#include "gcode/bed_centre.h"
#include "gcode/entry_texts.h"
#include "gcode/line_sink.h"
#include "gcode/motion.h"

// The generator state and every G-code line format. Heights and the extruder
// coordinate are stored as floats; each change is computed in double from the
// widened float and rounded back, and every number is printed as "%.3f".
// Every X and Y is written moved by the bed's centre, added in double to the
// value as computed for a bed centred on 0,0.
class GcodeEmitter {
public:
    // The texts must outlive the emitter; every line goes to `sink`. Starts at
    // current_z = z_start_value() (stored as a float) with the extruder at 0.
    GcodeEmitter(const EntryTexts& texts, LineSink& sink, BedCentre centre = {});

    // z_start_text read as a number, by entry_value.
    double z_start_value() const;

    // Header lines 1 to 5, time-stamped with the local time of `now`.
    void write_header(std::time_t now);
    // The opening lines, before the first move: absolute positions (G90), a
    // move to current_z() at the speed text, then M106 and M109 with the
    // temperature text.
    void write_preamble();
    // The closing lines, after the last move: the extruder coordinate set to 0,
    // homing, the fan off and the hot end set to 0 (G92 E0.0, G28, M106 S0, M109 S0).
    void write_postamble();

    // One X move line; values in (-0.001, 0.009) are written as 0.
    void emit_x(float x, Motion motion);
    // One Y move line.
    void emit_y(float y, Motion motion);
    // One extruding XY move line.
    void emit_xy(float x, float y);
    // Changes current_z() by dz and sends "G1 Z".
    void lift_z(double dz);
    // Changes extrusion_e() by delta and sends "G1 E".
    void move_e(double delta);
    // Changes extrusion_e() by delta without a line.
    void adjust_e(double delta);
    // Brings current_z() back to z_start_value and sends a travel line to (x, y).
    void travel_to(double x, double y);
    // Sends a travel line to (x, y) at the current height.
    void travel_keep_z(double x, double y);
    // Sends "G1 Y" with y, changing nothing.
    void move_y(double y);
    // Sends a fixed line as it stands (it ends with its line feed).
    void send_fixed(const char* line);

    // The height of the nozzle as last written or set.
    float current_z() const { return current_z_; }
    // The extruder coordinate, including changes made without a line.
    float extrusion_e() const { return extrusion_e_; }

private:
    void step_e();
    // One move line along one axis: " X" or " Y" and the value as written.
    void emit_axis(const char* axis, double value, Motion motion);
    void send(const char* end);

    const EntryTexts& texts_;
    LineSink& sink_;
    const BedCentre centre_;
    float current_z_;
    float extrusion_e_ = 0.0f;
    char buffer_[256];
};
