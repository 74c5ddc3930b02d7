#include "gcode/file_size.h"

#include <cstring>

#include "visor_version.h"

namespace {

// The bytes that no entry changes, the tool's version in the header aside.
constexpr uint64_t FIXED_BYTES = 119377342;
// How many times each text is written: the speed on every move line and in
// the header, the temperature in the header and the two heating lines, the
// height in the header.
constexpr uint64_t SPEED_TEXTS = 3754374;
constexpr uint64_t HEAT_TEXTS = 3;
constexpr uint64_t Z_START_TEXTS = 1;
// The Z values written, each "%.3f" of a height from the height typed
// (-40.000 to 200.000) to that plus the object's height: "-40.000" and
// "250.000" are as wide as any.
constexpr uint64_t Z_VALUES = 3992;
constexpr uint64_t Z_VALUE_WIDTH = 7;

}  // namespace

uint64_t object_file_size_bound(const EntryTexts& texts) {
    return FIXED_BYTES + (sizeof VISOR_VERSION - 1) + SPEED_TEXTS * std::strlen(texts.speed_text) +
           HEAT_TEXTS * std::strlen(texts.heat_temp_text) +
           Z_START_TEXTS * std::strlen(texts.z_start_text) + Z_VALUES * Z_VALUE_WIDTH;
}
