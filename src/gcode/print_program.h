#pragma once

#include <cstdint>
#include <ctime>

class GcodeEmitter;
struct VisorPathSet;

// Sends of a complete run on the channel: the object's 3,758,388 G-code lines
// and the end marker.
constexpr uint64_t EXPECTED_LINES = 3758389;

// The left post, the right post and the back rail; ends with a travel to (-70, 74).
void print_first_section(GcodeEmitter& emitter, VisorPathSet& paths);

// The front band, both sides with their corners, the nose and the upper band.
void print_second_section(GcodeEmitter& emitter, VisorPathSet& paths);

// The whole file: header (stamped with `now`), preamble, both sections, postamble.
// Expects an emitter that has written nothing yet and the paths as built.
void write_object(GcodeEmitter& emitter, VisorPathSet& paths, std::time_t now);
