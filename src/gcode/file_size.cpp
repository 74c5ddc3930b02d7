#include "gcode/file_size.h"

#include <algorithm>
#include <cstring>

#include "gcode/number_format.h"
#include "gcode/print_measure.h"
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
// The X and Y values written, each at least as wide as "0.000".
constexpr uint64_t X_VALUES = 3244614;
constexpr uint64_t Y_VALUES = 3723854;
constexpr uint64_t NARROWEST_VALUE = 5;
// Beyond the measured extremes, for their rounding.
constexpr double EXTREME_MARGIN = 0.001;

uint64_t printed_width(double v) {
    char text[32];
    return static_cast<uint64_t>(append_fixed3(text, v) - text);
}

// What moving the values of one axis by `by` may add to the file: each value
// grows at most from the narrowest width to that of the widest moved extreme.
uint64_t growth(uint64_t values, double low, double high, double by) {
    if (by == 0.0) return 0;
    const uint64_t widest = std::max(printed_width(low - EXTREME_MARGIN + by),
                                     printed_width(high + EXTREME_MARGIN + by));
    return values * (widest > NARROWEST_VALUE ? widest - NARROWEST_VALUE : 0);
}

}  // namespace

uint64_t object_file_size_bound(const EntryTexts& texts, BedCentre centre) {
    const ObjectMeasure& m = OBJECT_MEASURE;
    return growth(X_VALUES, m.x_min, m.x_max, centre.x) +
           growth(Y_VALUES, m.y_min, m.y_max, centre.y) + FIXED_BYTES + (sizeof VISOR_VERSION - 1) +
           SPEED_TEXTS * std::strlen(texts.speed_text) +
           HEAT_TEXTS * std::strlen(texts.heat_temp_text) +
           Z_START_TEXTS * std::strlen(texts.z_start_text) + Z_VALUES * Z_VALUE_WIDTH;
}
