/*
 * Turns the entered texts and the object's moves into G-code lines, each built in the emitter's
 * one buffer by a Cursor and handed to the sink with its length. Speed and temperature are copied
 * as typed, while coordinates go through append_fixed3 after being moved by the bed centre. Two
 * values carry state between calls: the extrusion E, which grows by a fixed step on every
 * extruding move, and the current Z, which lifts raise and travel_to resets to the start height.
 */
#include "gcode/emitter.h"

#include <cstring>

#include "gcode/number_format.h"
#include "gcode/time_stamp.h"
#include "platform/text/local_time.h"
#include "visor_version.h"

namespace {

// Added to E before each extruding line, so the first such line writes E 0.012.
constexpr double E_STEP = 0.012;
// X values strictly between these bounds are written as 0, in emit_x only; -0.0 falls inside too
// and becomes +0.0.
constexpr double X_DEAD_BAND_LOW = -0.001;
constexpr double X_DEAD_BAND_HIGH = 0.009;

// What is true of the file's maker: this tool, which has no website and no
// address of its own.
const char HEADER_AUTHOR[] = "; Author: visor " VISOR_VERSION ", G-code generator for the visor\n";
const char HEADER_WEBSITE[] = "; Website: none\n";
const char HEADER_EMAIL[] = "; E-mail: none\n";

// Appends pieces of one line into the emitter's buffer.
class Cursor {
public:
    explicit Cursor(char* at) : at_(at) {}
    // Copies without a length check and writes no terminator: send takes the length from end().
    Cursor& text(const char* s) {
        while (*s) *at_++ = *s++;
        return *this;
    }
    Cursor& number(double v) {
        at_ = append_fixed3(at_, v);
        return *this;
    }
    char* end() { return at_; }

private:
    char* at_;
};

}  // namespace

// z_start_value reads texts_, so this works only while texts_ is declared before current_z_.
GcodeEmitter::GcodeEmitter(const EntryTexts& texts, LineSink& sink, BedCentre centre)
    : texts_(texts),
      sink_(sink),
      centre_(centre),
      current_z_(static_cast<float>(z_start_value())) {}

double GcodeEmitter::z_start_value() const {
    return entry_value(texts_.z_start_text);
}

void GcodeEmitter::send(const char* end) {
    sink_.send_line(buffer_, static_cast<size_t>(end - buffer_));
}

void GcodeEmitter::send_fixed(const char* line) {
    sink_.send_line(line, std::strlen(line));
}

void GcodeEmitter::write_header(std::time_t now) {
    const std::tm local = local_time(now);
    char* stamp = append_c_timestamp(Cursor(buffer_).text("; Generated at ").end(), local);
    send(Cursor(stamp).text("\n").end());

    // The entries are echoed as typed, not as the numbers read from them.
    send(Cursor(buffer_)
             .text("; With z_start: ")
             .text(texts_.z_start_text)
             .text(" heat temp: ")
             .text(texts_.heat_temp_text)
             .text(" speed: ")
             .text(texts_.speed_text)
             .text("\n")
             .end());
    send_fixed(HEADER_AUTHOR);
    send_fixed(HEADER_WEBSITE);
    send_fixed(HEADER_EMAIL);
}

void GcodeEmitter::write_preamble() {
    send_fixed("G90\n");
    send(Cursor(buffer_)
             .text("G1 F")
             .text(texts_.speed_text)
             .text(" Z")
             .number(current_z_)
             .text("\n")
             .end());
    send(Cursor(buffer_).text("M106 S").text(texts_.heat_temp_text).text("\n").end());
    send(Cursor(buffer_).text("M109 S").text(texts_.heat_temp_text).text("\n").end());
}

void GcodeEmitter::write_postamble() {
    send_fixed("G92 E0.0\n");
    send_fixed("G28\n");
    send_fixed("M106 S0\n");
    send_fixed("M109 S0\n");
}

void GcodeEmitter::step_e() {
    // The sum is taken in double and narrowed back to float each step, so E keeps float rounding.
    extrusion_e_ = static_cast<float>(static_cast<double>(extrusion_e_) + E_STEP);
}

void GcodeEmitter::emit_axis(const char* axis, double value, Motion motion) {
    Cursor line(buffer_);
    line.text("G1 F").text(texts_.speed_text);
    if (motion == Motion::EXTRUDE) {
        step_e();
        line.text(" E").number(extrusion_e_);
    }
    send(line.text(axis).number(value).text("\n").end());
}

void GcodeEmitter::emit_x(float x, Motion motion) {
    double v = x;
    if (v < X_DEAD_BAND_HIGH && v > X_DEAD_BAND_LOW) v = 0.0;
    emit_axis(" X", moved(v, centre_.x), motion);
}

void GcodeEmitter::emit_y(float y, Motion motion) {
    emit_axis(" Y", moved(y, centre_.y), motion);
}

void GcodeEmitter::emit_xy(float x, float y) {
    // Always extrudes, and its X skips the dead band that emit_x applies.
    step_e();
    send(Cursor(buffer_)
             .text("G1 F")
             .text(texts_.speed_text)
             .text(" E")
             .number(extrusion_e_)
             .text(" X")
             .number(moved(x, centre_.x))
             .text(" Y")
             .number(moved(y, centre_.y))
             .text("\n")
             .end());
}

void GcodeEmitter::lift_z(double dz) {
    // The lift stays in current_z_ until travel_to; the line has no F, so the printer keeps the
    // last feed rate.
    current_z_ = static_cast<float>(static_cast<double>(current_z_) + dz);
    send(Cursor(buffer_).text("G1 Z").number(current_z_).text("\n").end());
}

void GcodeEmitter::move_e(double delta) {
    adjust_e(delta);
    send(Cursor(buffer_).text("G1 E").number(extrusion_e_).text("\n").end());
}

// Changes E without writing a line: the change shows in the next line that writes E.
void GcodeEmitter::adjust_e(double delta) {
    extrusion_e_ = static_cast<float>(static_cast<double>(extrusion_e_) + delta);
}

void GcodeEmitter::travel_to(double x, double y) {
    // Drops any lift, setting Z back to the start height read again from the entry text.
    current_z_ = static_cast<float>(z_start_value());
    travel_keep_z(x, y);
}

void GcodeEmitter::travel_keep_z(double x, double y) {
    // No E, so the move lays no filament.
    send(Cursor(buffer_)
             .text("G1 F")
             .text(texts_.speed_text)
             .text(" X")
             .number(moved(x, centre_.x))
             .text(" Y")
             .number(moved(y, centre_.y))
             .text(" Z")
             .number(current_z_)
             .text("\n")
             .end());
}

void GcodeEmitter::move_y(double y) {
    send(Cursor(buffer_).text("G1 Y").number(moved(y, centre_.y)).text("\n").end());
}
