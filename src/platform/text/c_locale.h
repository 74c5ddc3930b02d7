#pragma once

// Reads text as atof does in the "C" locale (optional sign, digits, one point;
// 0 when nothing fits), whatever the current locale.
double c_locale_atof(const char* text);
