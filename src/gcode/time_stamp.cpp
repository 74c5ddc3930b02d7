/*
 * Formats a std::tm as a fixed-width asctime-style stamp from English name tables and digit
 * arithmetic, so no locale can change it; each helper writes its field and returns the advanced
 * pointer.
 */
#include "gcode/time_stamp.h"

#include <charconv>

namespace {

char* append_two_digits(char* out, int value, char pad) {
    // The units digit is always written; below 10 the tens place takes the pad, so 7 gives " 7"
    // with a space or "07" with '0'.
    out[0] = value >= 10 ? static_cast<char>('0' + value / 10) : pad;
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

char* append_name(char* out, const char* name) {
    out[0] = name[0];
    out[1] = name[1];
    out[2] = name[2];
    return out + 3;
}

}  // namespace

char* append_c_timestamp(char* out, const std::tm& t) {
    static const char* const WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    out = append_name(out, WEEKDAYS[static_cast<unsigned>(t.tm_wday) % 7]);
    *out++ = ' ';
    out = append_name(out, MONTHS[static_cast<unsigned>(t.tm_mon) % 12]);
    *out++ = ' ';
    out = append_two_digits(out, t.tm_mday, ' ');
    *out++ = ' ';
    out = append_two_digits(out, t.tm_hour, '0');
    *out++ = ':';
    out = append_two_digits(out, t.tm_min, '0');
    *out++ = ':';
    out = append_two_digits(out, t.tm_sec, '0');
    *out++ = ' ';
    // tm_year counts from 1900, so 124 gives 2024; the result's ptr is the new end.
    return std::to_chars(out, out + 12, 1900L + t.tm_year).ptr;
}
