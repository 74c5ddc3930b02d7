#pragma once

#include <array>
#include <string>

#include "gcode/bed_centre.h"
#include "gcode/entry_texts.h"

constexpr int SUMMARY_LINES = 3;
// The summary lines that the screen shows, on the rows left inside the frame;
// the footprint goes only into the result printed at the end.
constexpr int SCREEN_SUMMARY_LINES = 2;

// The print summary shown after a complete run, ISO 8859-1, each line a label
// padded to 18 characters and its value: the filament the object takes (length
// and mass of PLA 1.75 mm), the least print time at the feed rate typed (the
// speed text as typed), rounded down to the minute, and where the nozzle goes
// (X, Y, and Z from the height typed), on a bed centred at `centre`.
std::array<std::string, SUMMARY_LINES> print_summary_lines(const EntryTexts& texts,
                                                           BedCentre centre = {});
