#pragma once

#include <ctime>

// Writes t as strftime's "%a %b %e %H:%M:%S %Y" in the "C" locale, whatever the
// current locale; returns the end. `out` needs room for 32 bytes.
char* append_c_timestamp(char* out, const std::tm& t);
