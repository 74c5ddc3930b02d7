#pragma once

#include <ctime>

// Writes v as "%.3f" would in the "C" locale (exact binary value, ties to even,
// "-0.000" for small negatives) and returns the end of what was written.
// `out` needs room for 24 bytes when |v| < 1e15.
char* append_fixed3(char* out, double v);

// Writes t as strftime's "%a %b %e %H:%M:%S %Y" in the "C" locale, whatever the
// current locale; returns the end. `out` needs room for 32 bytes.
char* append_c_timestamp(char* out, const std::tm& t);
