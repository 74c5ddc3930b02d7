#include "app/print_summary.h"

#include <cmath>
#include <cstdio>

#include "gcode/entry_texts.h"
#include "gcode/print_measure.h"

namespace {

constexpr double FILAMENT_DIAMETER_MM = 1.75;
constexpr double PLA_DENSITY_G_PER_CM3 = 1.24;
constexpr double MM3_PER_CM3 = 1000.0;
constexpr double PI = 3.14159265358979323846;

// The labels, padded to 18 characters so that the values start at column 22.
const char FILAMENT_LABEL[] = "Filament:         ";
const char DURATION_LABEL[] =
    "Dur\xE9"
    "e minimale:   ";

// "44,21 m (environ 132 g de PLA 1,75 mm)": written from whole numbers, so that
// no locale can change the decimal sign.
std::string filament_line(double length_mm) {
    const double radius = FILAMENT_DIAMETER_MM / 2.0;
    const double grams = length_mm * PI * radius * radius / MM3_PER_CM3 * PLA_DENSITY_G_PER_CM3;
    const long long centimetres = std::llround(length_mm / 10.0);
    char text[96];
    std::snprintf(text, sizeof text, "%s%lld,%02lld m (environ %lld g de PLA 1,75 mm)",
                  FILAMENT_LABEL, centimetres / 100, centimetres % 100, std::llround(grams));
    return text;
}

// "21 h 52 min à F300 (sans accélérations)": the time is a lower bound, so the
// minutes are rounded down.
std::string duration_line(const char* speed_text) {
    const double feed = entry_value(speed_text);
    char text[128];
    if (!(feed > 0.0)) {
        std::snprintf(text, sizeof text, "%sinconnue \xE0 F%s", DURATION_LABEL, speed_text);
        return text;
    }
    const long long minutes =
        static_cast<long long>(std::floor(print_minutes(OBJECT_MEASURE, feed)));
    std::snprintf(text, sizeof text, "%s%lld h %02lld min \xE0 F%s (sans acc\xE9l\xE9rations)",
                  DURATION_LABEL, minutes / 60, minutes % 60, speed_text);
    return text;
}

}  // namespace

std::array<std::string, SUMMARY_LINES> print_summary_lines(const char* speed_text) {
    return {filament_line(OBJECT_MEASURE.final_e), duration_line(speed_text)};
}
