#include "gcode/print_program.h"

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_blocks.h"

namespace {

constexpr float POST_OFFSET = 0.76f;
constexpr float BAND_NARROW_STEP = 0.76f;
constexpr double RAIL_ROW_Y[] = {73.2, 72.4, 71.6, 70.8};

template <typename Body>
void repeat(int times, Body body) {
    for (int i = 0; i < times; ++i) body();
}

// ---- First section -------------------------------------------------------

float flipped(float offset) {
    const double v = offset;
    return (v >= 0.7 && v <= 0.9) ? -POST_OFFSET : POST_OFFSET;
}

void layer_lift(GcodeEmitter& em) {
    em.lift_z(0.1);
    em.lift_z(0.1);
    em.lift_z(0.1);
    em.lift_z(0.05);
    em.lift_z(0.1);
    em.lift_z(0.1);
}

// `layers` layers of 2 x `pass_pairs` passes over the column, stepping in x.
void post_stage(GcodeEmitter& em, PointPath& column, int layers, int pass_pairs) {
    float offset = POST_OFFSET;
    repeat(layers, [&] {
        repeat(pass_pairs, [&] {
            column.trace_xy(em);
            column.shift_x(offset);
            column.trace_xy_reversed(em);
            column.shift_x(offset);
        });
        offset = flipped(offset);
        column.shift_x(offset);
        layer_lift(em);
    });
}

void print_post(GcodeEmitter& em, PointPath& column) {
    post_stage(em, column, 2, 3);
    column.shift_x(POST_OFFSET);
    post_stage(em, column, 4, 2);
}

void print_back_rail(GcodeEmitter& em, const AxisPath& x_span) {
    for (int row = 1; row <= 5; ++row) {
        x_span.trace_x(em, Motion::EXTRUDE);
        repeat(2, [&] { em.lift_z(0.1); });
        x_span.trace_x_reversed(em);
        repeat(2, [&] { em.lift_z(0.1); });
        x_span.trace_x(em, Motion::EXTRUDE);
        repeat(2, [&] { em.lift_z(0.1); });
        x_span.trace_x_reversed(em);
        if (row < 5) {
            repeat(6, [&] { em.lift_z(-0.1); });
            em.move_y(RAIL_ROW_Y[row - 1]);
        }
    }
}

}  // namespace

void band_lift(GcodeEmitter& em) {
    em.lift_z(0.1);
    em.lift_z(0.1);
    em.lift_z(0.1);
    em.lift_z(0.05);
}

namespace {

void front_forward(GcodeEmitter& em, const VisorPathSet& s) {
    s.front_left.trace_xy(em);
    s.front_right.trace_xy(em);
}

void front_reversed(GcodeEmitter& em, const VisorPathSet& s) {
    s.front_right.trace_xy_reversed(em);
    s.front_left.trace_xy_reversed(em);
}

void front_shift(VisorPathSet& s, float offset) {
    s.front_right.shift_y(offset);
    s.front_left.shift_y(offset);
}

}  // namespace

// Five passes over the front, the offset growing by `a` between passes.
void band_sweep_out(GcodeEmitter& em, VisorPathSet& s, float a) {
    front_forward(em, s);
    front_shift(s, a);
    front_reversed(em, s);
    front_shift(s, a);
    front_forward(em, s);
    front_shift(s, a);
    front_reversed(em, s);
    front_shift(s, a);
    front_forward(em, s);
}

// The same five passes back to the built position.
void band_sweep_back(GcodeEmitter& em, VisorPathSet& s, float a) {
    const float offset = -a;
    front_reversed(em, s);
    front_shift(s, offset);
    front_forward(em, s);
    front_shift(s, offset);
    front_reversed(em, s);
    front_shift(s, offset);
    front_forward(em, s);
    front_shift(s, offset);
    front_reversed(em, s);
}

// One double layer of the front band, with or without the side passes.
void band_cycle(GcodeEmitter& em, VisorPathSet& s, float a, bool walls) {
    if (walls) s.y_side.trace_y(em, Motion::EXTRUDE);
    band_sweep_out(em, s, a);
    if (walls) {
        s.y_side.trace_y_reversed(em);
        s.y_side.trace_y(em, Motion::EXTRUDE);
    }
    band_lift(em);
    band_sweep_back(em, s, a);
    if (walls) s.y_side.trace_y_reversed(em);
    band_lift(em);
}

// One cycle of a side and its front corner.
void corner_layer(GcodeEmitter& em, const VisorPathSet& s, const PointPath& outer,
                  const PointPath& inner) {
    s.y_side.trace_y(em, Motion::EXTRUDE);
    outer.trace_xy(em);
    outer.trace_xy_reversed(em);
    s.y_side_tip.trace_y_reversed(em);
    inner.trace_xy(em);
    inner.trace_xy_reversed(em);
    repeat(2, [&] { em.lift_z(0.1); });
    s.y_side_short.trace_y_reversed(em);
    repeat(4, [&] { em.lift_z(0.1); });
}

// Back down by what 71 corner or nose cycles climb.
void z_return(GcodeEmitter& em) {
    repeat(71 * 6, [&] { em.lift_z(-0.1); });
}

namespace {

void nose_out_and_back(GcodeEmitter& em, const PointPath& path) {
    path.trace_xy(em);
    path.trace_xy_reversed(em);
}

}  // namespace

void nose_layer(GcodeEmitter& em, const VisorPathSet& s) {
    nose_out_and_back(em, s.nose_left_inner);
    s.y_nose.trace_y_reversed(em);
    nose_out_and_back(em, s.nose_left_outer);
    s.y_nose.trace_y(em, Motion::EXTRUDE);
    nose_out_and_back(em, s.nose_right_inner);
    s.y_nose.trace_y_reversed(em);
    nose_out_and_back(em, s.nose_right_outer);
    repeat(6, [&] { em.lift_z(0.1); });
}

void print_first_section(GcodeEmitter& em, VisorPathSet& s) {
    print_post(em, s.column_left);
    em.move_e(-1.0);
    em.travel_to(90, -35);
    em.adjust_e(0.9);
    print_post(em, s.column_right);
    em.move_e(-0.45);
    em.travel_to(-70, 74);
    em.adjust_e(0.45);
    print_back_rail(em, s.x_span_71);
    em.travel_to(-70, 74);
}

namespace {

void stage_bottom_band(GcodeEmitter& em, VisorPathSet& s) {
    repeat(8, [&] { band_cycle(em, s, 1.0f, true); });
}

void stage_left_corner(GcodeEmitter& em, VisorPathSet& s) {
    repeat(71, [&] { corner_layer(em, s, s.corner_left_outer, s.corner_left_inner); });
}

void stage_travel_right(GcodeEmitter& em, VisorPathSet& s) {
    s.x_span_70.trace_x(em, Motion::TRAVEL);
    z_return(em);
}

void stage_prime_right(GcodeEmitter& em, VisorPathSet&) {
    em.move_e(1.4);
    em.send_fixed("G4 S2\n");
    em.move_e(1.4);
    em.adjust_e(0.132);
}

void stage_right_corner(GcodeEmitter& em, VisorPathSet& s) {
    repeat(71, [&] { corner_layer(em, s, s.corner_right_outer, s.corner_right_inner); });
}

void stage_travel_tip(GcodeEmitter& em, VisorPathSet& s) {
    em.move_e(-0.45);
    s.x_half_70.trace_x(em, Motion::TRAVEL);
    s.y_span_full.trace_y(em, Motion::TRAVEL);
    z_return(em);
}

void stage_prime_tip(GcodeEmitter& em, VisorPathSet&) {
    em.move_e(1.0);
    em.send_fixed("G4 S2\n");
    em.move_e(1.0);
    repeat(4, [&] { em.adjust_e(0.012); });  // four roundings, not one of 0.048
}

void stage_nose(GcodeEmitter& em, VisorPathSet& s) {
    repeat(71, [&] { nose_layer(em, s); });
}

void stage_nose_cap(GcodeEmitter& em, VisorPathSet& s) {
    s.y_nose.trace_y(em, Motion::EXTRUDE);
    repeat(3, [&] { em.lift_z(0.1); });
    s.y_nose.trace_y_reversed(em);
}

void stage_move_back(GcodeEmitter& em, VisorPathSet&) {
    em.move_e(-1.0);
    em.travel_keep_z(-70, 74);
    em.send_fixed("G4 S60\n");
    em.move_e(0.1);
    em.adjust_e(0.048);
}

void stage_narrow_band(GcodeEmitter& em, VisorPathSet& s) {
    repeat(5, [&] { band_cycle(em, s, BAND_NARROW_STEP, true); });
}

void stage_upper_band(GcodeEmitter& em, VisorPathSet& s) {
    s.y_side.trace_y(em, Motion::EXTRUDE);
    repeat(203, [&] { band_cycle(em, s, BAND_NARROW_STEP, false); });
}

using Stage = void (*)(GcodeEmitter&, VisorPathSet&);

// The second section, stage by stage, in order.
const Stage SECOND_SECTION[SECOND_SECTION_STAGES] = {
    stage_bottom_band,   // 1. bottom band with side passes, 8 double layers
    stage_left_corner,   // 2. left side and corner, 71 cycles
    stage_travel_right,  // 3. travel to the right side, back down to the band's top
    stage_prime_right,   // 4. prime around a dwell
    stage_right_corner,  // 5. right side and corner, 71 cycles
    stage_travel_tip,    // 6. retract, travel to the front tip, back down
    stage_prime_tip,     // 7. prime around a dwell
    stage_nose,          // 8. the nose, 71 cycles
    stage_nose_cap,      // 9. cap pass over the nose
    stage_move_back,     // 10. retract, move to the back left corner at this height, dwell
    stage_narrow_band,   // 11. front band with side passes, narrower steps
    stage_upper_band,    // 12. one side pass, then the upper front band alone
};

}  // namespace

void print_second_section_stage(int stage, GcodeEmitter& em, VisorPathSet& s) {
    SECOND_SECTION[stage - 1](em, s);
}

void print_second_section(GcodeEmitter& em, VisorPathSet& s) {
    for (int stage = 1; stage <= SECOND_SECTION_STAGES; ++stage)
        print_second_section_stage(stage, em, s);
}

void write_object(GcodeEmitter& em, VisorPathSet& s, std::time_t now) {
    em.write_header(now);
    em.write_preamble();
    print_first_section(em, s);
    print_second_section(em, s);
    em.write_postamble();
}
