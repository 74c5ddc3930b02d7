#pragma once

#include <cstdint>

#include "gcode/bed_centre.h"
#include "gcode/entry_texts.h"

// The size in bytes of the file that the generator writes for `texts` and a
// bed centred at `centre`, or a little more, never less: every run writes the
// same lines with the same E values, and only the three texts, the Z values and
// the moved X and Y values vary. The texts count exactly; each Z value counts
// as wide as the widest one a height in range gives, a few kilobytes at most
// above the file. At 0,0 the X and Y values count exactly; moved, each counts
// as wide as the widest moved value (less than 15 % above the file).
uint64_t object_file_size_bound(const EntryTexts& texts, BedCentre centre = {});
