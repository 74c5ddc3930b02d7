/*
 * Holds a WIDTH by HEIGHT grid of character cells, a cursor, and a bitmask of the rows changed
 * since take_dirty_rows last returned it.
 */
#include "platform/screen_buffer.h"

void ScreenBuffer::clear() {
    for (auto& row : cells_) {
        for (Cell& c : row) c = Cell{};
    }
    column_ = 0;
    row_ = 0;
    // One bit per row, so HEIGHT 3 gives 0b111; HEIGHT must be below 32.
    dirty_rows_ = (1u << HEIGHT) - 1;
}

void ScreenBuffer::move_cursor(int column, int row) {
    // An out-of-range position is ignored and the cursor stays.
    if (column < 0 || column >= WIDTH || row < 0 || row >= HEIGHT) return;
    column_ = column;
    row_ = row;
}

void ScreenBuffer::write(const char* text, int length) {
    for (int i = 0; i < length && row_ < HEIGHT; ++i) {
        cells_[row_][column_] = Cell{static_cast<unsigned char>(text[i]), attribute_};
        dirty_rows_ |= 1u << row_;
        // Wraps to the first column of the next row.
        if (++column_ == WIDTH) {
            column_ = 0;
            ++row_;
        }
    }
    // Once row_ reaches HEIGHT, the loop has stopped and any bytes left are dropped.
    if (row_ == HEIGHT) {  // the last cell was written: the cursor stays on it
        row_ = HEIGHT - 1;
        column_ = WIDTH - 1;
    }
}

std::string ScreenBuffer::text_at(int column, int row, int length) const {
    std::string s;
    // Stops at the row's end rather than wrapping.
    for (int c = column; c < column + length && c < WIDTH; ++c) {
        s += static_cast<char>(cells_[row][c].ch);
    }
    return s;
}

uint32_t ScreenBuffer::take_dirty_rows() {
    uint32_t rows = dirty_rows_;
    // Reading the mask clears it.
    dirty_rows_ = 0;
    return rows;
}
