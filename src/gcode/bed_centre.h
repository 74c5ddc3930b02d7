#pragma once

// Where the centre of the printer's bed is, in the printer's own coordinates,
// in mm. The object is laid out around 0,0: every X and Y of the file is moved
// by this much, so 0,0 suits a bed whose origin is its centre, and half the
// bed's width and depth one whose origin is a front corner.
struct BedCentre {
    double x = 0.0;
    double y = 0.0;
};

// The farthest, in mm, that any X or Y of the moved object may lie from the
// printer's origin: far beyond any bed, and it keeps every number of the file
// within ten characters.
constexpr double BED_COORDINATE_LIMIT = 10000.0;

enum class BedCentreRefusal { ACCEPTED, FORMAT, RANGE };

// Reads "X,Y": two decimal numbers in mm separated by one comma, each an
// optional sign, digits and at most one "." as decimal point (no space, no
// exponent), read the same in any locale. ACCEPTED fills `centre` when the
// moved object stays within BED_COORDINATE_LIMIT of the origin; RANGE when it
// would not (or a number is too large to hold), FORMAT for any other text.
BedCentreRefusal read_bed_centre(const char* text, BedCentre& centre);

// The object's X or Y as the file writes it: `value` as today, moved by `by`
// in double. A zero move leaves the value as it is, a negative zero included.
inline double moved(double value, double by) {
    return by == 0.0 ? value : value + by;
}
