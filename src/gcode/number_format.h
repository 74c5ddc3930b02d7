#pragma once

// Writes v as "%.3f" would in the "C" locale (exact binary value, ties to even,
// "-0.000" for small negatives) and returns the end of what was written.
// `out` needs room for 32 bytes (|v| below 1e27).
char* append_fixed3(char* out, double v);
