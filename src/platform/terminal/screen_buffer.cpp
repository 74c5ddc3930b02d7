/*
 * Keeps the console's cell grid, its cursor and a bitmask of changed rows, and picks a cell's
 * line-drawing shape from its own grid bits and those of the cell above.
 */
#include "platform/terminal/screen_buffer.h"

FrameShape frame_shape(uint16_t bits, uint16_t above) {
    bits &= GRID_BITS;
    if (bits == (GRID_HORIZONTAL | GRID_LVERTICAL)) return FrameShape::UPPER_LEFT;
    if (bits == (GRID_HORIZONTAL | GRID_RVERTICAL)) return FrameShape::UPPER_RIGHT;
    // A side with no top is vertical whatever the cell above carries.
    if (!(bits & GRID_HORIZONTAL)) return FrameShape::VERTICAL;
    if (above & GRID_LVERTICAL) return FrameShape::LOWER_LEFT;
    if (above & GRID_RVERTICAL) return FrameShape::LOWER_RIGHT;
    return FrameShape::HORIZONTAL;
}

FrameShape ScreenBuffer::frame_shape_at(int column, int row) const {
    // Row 0 has no cell above, so it counts as no grid bits.
    const uint16_t above = row > 0 ? cells_[row - 1][column].attribute : 0;
    return frame_shape(cells_[row][column].attribute, above & GRID_BITS);
}

void ScreenBuffer::clear() {
    for (auto& row : cells_) {
        for (Cell& c : row) c = Cell{};
    }
    column_ = 0;
    row_ = 0;
    dirty_rows_ = (1u << HEIGHT) - 1;
}

void ScreenBuffer::move_cursor(int column, int row) {
    if (column < 0 || column >= WIDTH || row < 0 || row >= HEIGHT) return;
    column_ = column;
    row_ = row;
}

void ScreenBuffer::write(const char* text, int length) {
    for (int i = 0; i < length && row_ < HEIGHT; ++i) {
        cells_[row_][column_] = Cell{static_cast<unsigned char>(text[i]), attribute_};
        dirty_rows_ |= 1u << row_;
        if (++column_ == WIDTH) {
            column_ = 0;
            ++row_;
        }
    }
    // Example: 3 bytes at (119, 24) store one byte, wrap to row 25, end the loop and are pulled
    // back here.
    if (row_ == HEIGHT) {  // the last cell was written: the cursor stays on it
        row_ = HEIGHT - 1;
        column_ = WIDTH - 1;
    }
}

uint32_t ScreenBuffer::take_dirty_rows() {
    uint32_t rows = dirty_rows_;
    dirty_rows_ = 0;
    return rows;
}
