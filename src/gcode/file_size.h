#pragma once

#include <cstdint>

#include "gcode/entry_texts.h"

// The size in bytes of the file that the generator writes for `texts`, or a
// little more, never less: every run writes the same lines with the same X, Y
// and E values, and only the three texts and the Z values vary. The texts
// count exactly; each Z value counts as wide as the widest one a height in
// range gives, a few kilobytes at most above the file.
uint64_t object_file_size_bound(const EntryTexts& texts);
