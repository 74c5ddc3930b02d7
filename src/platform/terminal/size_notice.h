#pragma once

#include <string>

// The cells the screen layout covers: a console window smaller than this
// hides part of it.
constexpr int LAYOUT_COLUMNS = 119;
constexpr int LAYOUT_ROWS = 22;

// The notice shown on a terminal smaller than the screen layout: the size
// needed and the size there is, in the longest wording that fits `columns`
// (down to 20 columns), surrounded by a space where there is room.
std::wstring size_notice(int needed_columns, int needed_rows, int columns, int rows);
