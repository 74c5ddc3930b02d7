#pragma once

#include <string>

#include "platform/terminal/screen_buffer.h"

// The characters of `length` cells of `screen` from (column, row), up to the
// end of the row.
std::string text_at(const ScreenBuffer& screen, int column, int row, int length);
