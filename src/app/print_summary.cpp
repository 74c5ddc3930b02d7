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

// A length in mm to `decimals` decimals (1 to 3) with a decimal comma, without
// the zeros that end them: "-96,4", "74", "117,25". Written from whole numbers,
// so that no locale can change it.
std::string millimetres(double mm, int decimals = 1) {
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const long long units = std::llround(mm * static_cast<double>(scale));
    const long long magnitude = units < 0 ? -units : units;
    long long fraction = magnitude % scale;
    while (decimals > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    char text[48];
    const int whole =
        std::snprintf(text, sizeof text, "%s%lld", units < 0 ? "-" : "", magnitude / scale);
    if (decimals > 0) {
        std::snprintf(text + whole, sizeof text - whole, ",%0*lld", decimals, fraction);
    }
    return text;
}

// "(origine au centre du plateau)", or where the bed's centre was put.
std::string bed_place(BedCentre centre) {
    if (centre.x == 0.0 && centre.y == 0.0) return "(origine au centre du plateau)";
    return "(centre du plateau en X " + millimetres(centre.x, 3) + " ; Y " +
           millimetres(centre.y, 3) + ")";
}

// "X -90 à 93,8 ; Y -96,4 à 74 ; Z 0 à 194,1 (origine au centre du plateau)",
// X and Y moved with the bed's centre.
std::string footprint_line(double z_start, BedCentre centre) {
    const ObjectMeasure& m = OBJECT_MEASURE;
    char text[192];
    std::snprintf(text, sizeof text, "%sX %s \xE0 %s ; Y %s \xE0 %s ; Z %s \xE0 %s %s",
                  FOOTPRINT_LABEL, millimetres(m.x_min + centre.x).c_str(),
                  millimetres(m.x_max + centre.x).c_str(), millimetres(m.y_min + centre.y).c_str(),
                  millimetres(m.y_max + centre.y).c_str(), millimetres(z_start).c_str(),
                  millimetres(z_start + m.z_rise).c_str(), bed_place(centre).c_str());
    return text;
}

}  // namespace

std::array<std::string, SUMMARY_LINES> print_summary_lines(const EntryTexts& texts,
                                                           BedCentre centre) {
    return {filament_line(OBJECT_MEASURE.final_e), duration_line(texts.speed_text),
            footprint_line(entry_value(texts.z_start_text), centre)};
}
