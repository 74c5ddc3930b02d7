/*
 * Reads G-code lines into the running figures of a MoveMeasure. Only lines starting "G4 ", "G1 "
 * or "G92 " count; every other line is ignored. Axis words are parsed with from_chars into the
 * kept position, extruder coordinate, feed rate and totals. measure_object generates the whole
 * object into a MoveMeasure and turns it into an ObjectMeasure through object_measure_of.
 */
#include "support/move_measure.h"
#include "support/entry_texts_of.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"

namespace {

// Reads the number after an axis letter; false when there is none.
bool read_number(const char*& at, const char* end, double* value) {
    // from_chars does not depend on the locale and takes no leading '+'. On failure `at` stays
    // where it was, so the caller moves on by one character.
    const std::from_chars_result r = std::from_chars(at, end, *value);
    if (r.ec != std::errc()) return false;
    at = r.ptr;
    return true;
}

}  // namespace

void MoveMeasure::send_line(const char* text, size_t length) {
    const char* end = text + length;
    const bool move = length > 3 && std::memcmp(text, "G1 ", 3) == 0;
    const bool set_position = length > 4 && std::memcmp(text, "G92 ", 4) == 0;
    // The unit letter must come right after "G4 ": "G4 P500" adds 0.5 s and 0.5/60 minutes. Any
    // other form counts nothing.
    if (length > 3 && std::memcmp(text, "G4 ", 3) == 0) {
        const char* at = text + 3;
        const char unit = *at++;
        double value = 0.0;
        if ((unit == 'S' || unit == 'P') && read_number(at, end, &value)) {
            const double seconds = unit == 'S' ? value : value / 1000.0;
            dwell_seconds_ += seconds;
            minutes_ += seconds / 60.0;
        }
        return;
    }
    if (!move && !set_position) return;
    double target[AXES];
    bool has_axis[AXES] = {};
    bool has_e = false;
    double e = 0.0;
    // Each letter is read with the number right after it. A letter without a number is skipped,
    // and letters other than X, Y, Z, E and F are dropped.
    for (const char* at = text + (move ? 3 : 4); at < end;) {
        const char letter = *at++;
        double value = 0.0;
        if (letter == ' ' || letter == '\n' || !read_number(at, end, &value)) continue;
        switch (letter) {
            case 'X': has_axis[0] = true, target[0] = value; break;
            case 'Y': has_axis[1] = true, target[1] = value; break;
            case 'Z': has_axis[2] = true, target[2] = value; break;
            case 'E': has_e = true, e = value; break;
            case 'F': feed_ = value; break;
            default: break;
        }
    }
    if (set_position) {  // "G92 E0.0": the extruder's coordinate is set, nothing moves
        if (has_e) e_ = e;
        return;
    }
    double squares = 0.0;
    bool any_axis = false;
    for (int a = 0; a < AXES; ++a) {
        if (!has_axis[a]) continue;
        any_axis = true;
        // The first move on an axis sets its position and adds no length. From a known X0 Y0, "G1
        // X3 Y4" adds 9 + 16 = 25, so the distance is 5.
        if (known_[a]) squares += (target[a] - position_[a]) * (target[a] - position_[a]);
        position_[a] = target[a];
        known_[a] = true;
        least_[a] = std::min(least_[a], target[a]);
        greatest_[a] = std::max(greatest_[a], target[a]);
    }
    double distance = std::sqrt(squares);
    // A move of the extruder alone counts how far E goes: from E1.0, "G1 E0.5" gives 0.5 mm. When
    // an axis also moves, E adds nothing to the distance.
    if (!any_axis && has_e) distance = std::fabs(e - e_);
    if (has_e) e_ = e;
    length_mm_ += distance;
    // Before any F has been seen, length counts but time does not.
    if (feed_ > 0.0) minutes_ += distance / feed_;
}

ObjectMeasure object_measure_of(const MoveMeasure& measure, float final_e,
                                const EntryTexts& texts) {
    // Z is given as the highest Z reached, less the typed Z start as entry_value reads it.
    return {measure.length_mm(),
            measure.dwell_seconds(),
            final_e,
            measure.least(0),
            measure.greatest(0),
            measure.least(1),
            measure.greatest(1),
            measure.greatest(2) - entry_value(texts.z_start_text)};
}

ObjectMeasure measure_object() {
    // Any accepted entries give the same lengths; these are the recommended ones.
    const EntryTexts texts = entry_texts_of("0", "210", "300");
    MoveMeasure measure;
    GcodeEmitter emitter(texts, measure);
    VisorPathSet paths;
    build_path_set(paths);
    write_object(emitter, paths, 0);
    // extrusion_e is read after write_object, so it is the value after the last line.
    return object_measure_of(measure, emitter.extrusion_e(), texts);
}
