#pragma once

#include <string>

// The notice shown on a terminal smaller than the screen layout: the size
// needed and the size there is, in the longest wording that fits `columns`
// (down to 20 columns), surrounded by a space where there is room.
std::wstring size_notice(int needed_columns, int needed_rows, int columns, int rows);
