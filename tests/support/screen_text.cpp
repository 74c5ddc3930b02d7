#include "support/screen_text.h"

// Columns at or past WIDTH are cut off: with a length of 10 starting at WIDTH - 3, only 3
// characters are returned.
std::string text_at(const ScreenBuffer& screen, int column, int row, int length) {
    std::string text;
    for (int c = column; c < column + length && c < ScreenBuffer::WIDTH; ++c) {
        text += static_cast<char>(screen.cell(c, row).ch);
    }
    return text;
}
