#include "gcode/entry_texts.h"

#include "platform/text/c_locale.h"

double entry_value(const char* text) {
    // The sign is taken apart so that "-" alone, or "-" before a zero, is -0.0.
    if (text[0] == '-') return -c_locale_atof(text + 1);
    return c_locale_atof(text);
}
