#include <locale.h>
#include <stdlib.h>

#include "platform/text/c_locale.h"

double c_locale_atof(const char* text) {
    // strtod follows the current locale: under a French one it would stop at the '.'.
    static const _locale_t c_locale = _create_locale(LC_ALL, "C");
    return _strtod_l(text, nullptr, c_locale);
}
