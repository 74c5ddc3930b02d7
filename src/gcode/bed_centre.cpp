#include "gcode/bed_centre.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "gcode/print_measure.h"

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of a number at `text`: an optional sign, digits with at most one
// ".", at least one digit; 0 when there is none.
size_t number_length(const char* text) {
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (;; ++i) {
        if (is_digit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return digits > 0 ? i : 0;
}

// Reads the number of `length` characters at `text`, which number_length has
// checked; false when it is too large for a double.
bool read_number(const char* text, size_t length, double& value) {
    const char* first = text[0] == '+' ? text + 1 : text;  // from_chars takes no "+"
    const auto result = std::from_chars(first, text + length, value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == text + length && std::isfinite(value);
}

bool within_limit(double low, double high) {
    return low >= -BED_COORDINATE_LIMIT && high <= BED_COORDINATE_LIMIT;
}

}  // namespace

BedCentreRefusal read_bed_centre(const char* text, BedCentre& centre) {
    const size_t x_length = number_length(text);
    if (x_length == 0 || text[x_length] != ',') return BedCentreRefusal::FORMAT;
    const char* y_text = text + x_length + 1;
    const size_t y_length = number_length(y_text);
    if (y_length == 0 || y_text[y_length] != '\0') return BedCentreRefusal::FORMAT;
    BedCentre read;
    if (!read_number(text, x_length, read.x) || !read_number(y_text, y_length, read.y)) {
        return BedCentreRefusal::RANGE;
    }
    const ObjectMeasure& m = OBJECT_MEASURE;
    if (!within_limit(read.x + m.x_min, read.x + m.x_max) ||
        !within_limit(read.y + m.y_min, read.y + m.y_max)) {
        return BedCentreRefusal::RANGE;
    }
    centre = read;
    return BedCentreRefusal::ACCEPTED;
}
