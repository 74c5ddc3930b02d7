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
const char FOOTPRINT_LABEL[] = "Emprise:          ";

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

// A length in mm to one decimal with a decimal comma, without ",0": "-96,4",
// "74". Written from whole numbers, so that no locale can change it.
std::string millimetres(double mm) {
    const long long tenths = std::llround(mm * 10.0);
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    char text[32];
    if (magnitude % 10 == 0) {
        std::snprintf(text, sizeof text, "%s%lld", tenths < 0 ? "-" : "", magnitude / 10);
    } else {
        std::snprintf(text, sizeof text, "%s%lld,%lld", tenths < 0 ? "-" : "", magnitude / 10,
                      magnitude % 10);
    }
    return text;
}

// "X -90 à 93,8 ; Y -96,4 à 74 ; Z 0 à 194,1 (origine au centre du plateau)".
std::string footprint_line(double z_start) {
    const ObjectMeasure& m = OBJECT_MEASURE;
    char text[160];
    std::snprintf(text, sizeof text,
                  "%sX %s \xE0 %s ; Y %s \xE0 %s ; Z %s \xE0 %s (origine au centre du plateau)",
                  FOOTPRINT_LABEL, millimetres(m.x_min).c_str(), millimetres(m.x_max).c_str(),
                  millimetres(m.y_min).c_str(), millimetres(m.y_max).c_str(),
                  millimetres(z_start).c_str(), millimetres(z_start + m.z_rise).c_str());
    return text;
}

}  // namespace

std::array<std::string, SUMMARY_LINES> print_summary_lines(const EntryTexts& texts) {
    return {filament_line(OBJECT_MEASURE.final_e), duration_line(texts.speed_text),
            footprint_line(entry_value(texts.z_start_text))};
}
