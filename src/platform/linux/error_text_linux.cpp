/*
 * Makes the "C" locale once per process so strerror_l ignores the current one; strerror is the
 * fallback.
 */
#include <locale.h>
#include <string.h>

#include "platform/linux/error_text.h"

std::string error_text(int error_number) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (c_locale == static_cast<locale_t>(0)) return strerror(error_number);
    return strerror_l(error_number, c_locale);
}
