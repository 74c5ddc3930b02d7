/*
 * Formats with std::to_chars, fixed notation, three decimals, no locale.
 */
#include "gcode/number_format.h"

#include <charconv>

namespace {

constexpr int FIXED3_ROOM = 32;

}  // namespace

char* append_fixed3(char* out, double v) {
    return std::to_chars(out, out + FIXED3_ROOM, v, std::chars_format::fixed, 3).ptr;
}
