#pragma once

// The building blocks of the print program's second section, and its stages.

class GcodeEmitter;
class PointPath;
struct VisorPathSet;

constexpr int SECOND_SECTION_STAGES = 12;

// Three lifts of 0.1 and one of 0.05.
void band_lift(GcodeEmitter& em);
// Five passes over the front paths, shifted by +a between passes.
void band_sweep_out(GcodeEmitter& em, VisorPathSet& s, float a);
// The same five passes in the opposite order, shifted by -a between passes.
void band_sweep_back(GcodeEmitter& em, VisorPathSet& s, float a);
// One double layer of the front band; `walls` adds the passes along y_side.
void band_cycle(GcodeEmitter& em, VisorPathSet& s, float a, bool walls);
// One cycle of a side and its front corner.
void corner_layer(GcodeEmitter& em, const VisorPathSet& s, const PointPath& outer,
                  const PointPath& inner);
// 426 descents of 0.1.
void z_return(GcodeEmitter& em);
// One cycle of the nose.
void nose_layer(GcodeEmitter& em, const VisorPathSet& s);

// Runs stage `stage` (1 to 12) of the second section.
void print_second_section_stage(int stage, GcodeEmitter& em, VisorPathSet& s);
