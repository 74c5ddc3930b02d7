#include <locale.h>

#include <cstdlib>

#include "platform/text/c_locale.h"

double c_locale_atof(const char* text) {
    // strtod follows LC_NUMERIC: under a French locale it would stop at the '.'.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text, nullptr, c_locale);
}
