#pragma once

#include <array>
#include <string>

constexpr int SUMMARY_LINES = 2;

// The print summary shown after a complete run, ISO 8859-1, each line a label
// padded to 18 characters and its value: the filament the object takes (length
// and mass of PLA 1.75 mm), and the least print time at the feed rate typed
// (`speed_text`, as typed), rounded down to the minute.
std::array<std::string, SUMMARY_LINES> print_summary_lines(const char* speed_text);
