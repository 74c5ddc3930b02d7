#pragma once

#include <cstdint>

// A console text attribute: colour bits, and grid-line bits that draw lines on
// a cell's edges. It is what the screen layout writes and what a console shows.
constexpr uint16_t FOREGROUND_BLUE_BIT = 0x0001;
constexpr uint16_t FOREGROUND_GREEN_BIT = 0x0002;
constexpr uint16_t FOREGROUND_RED_BIT = 0x0004;
constexpr uint16_t FOREGROUND_COLOR_BITS = 0x0007;
constexpr uint16_t FOREGROUND_INTENSITY_BIT = 0x0008;
constexpr uint16_t GRID_HORIZONTAL = 0x0400;  // a line along the top of the cell
constexpr uint16_t GRID_LVERTICAL = 0x0800;   // along its left side
constexpr uint16_t GRID_RVERTICAL = 0x1000;   // along its right side
constexpr uint16_t GRID_BITS = GRID_HORIZONTAL | GRID_LVERTICAL | GRID_RVERTICAL;

// Grey on black: the ordinary text, and the console's background.
constexpr uint16_t TEXT_ATTRIBUTE = FOREGROUND_RED_BIT | FOREGROUND_GREEN_BIT | FOREGROUND_BLUE_BIT;
// Yellow-brown on black: text that stands out from the ordinary text.
constexpr uint16_t EMPHASIS_ATTRIBUTE = FOREGROUND_RED_BIT | FOREGROUND_GREEN_BIT;

// The line-drawing character that shows a cell's grid lines where a console
// cannot draw lines on cell edges.
enum class FrameShape { HORIZONTAL, VERTICAL, UPPER_LEFT, UPPER_RIGHT, LOWER_LEFT, LOWER_RIGHT };

// The shape for a cell with grid bits `bits` (not zero) under a cell with grid
// bits `above`: top and left give the upper-left corner, top and right the
// upper-right corner, a side alone a vertical line, and the top alone a
// horizontal line, or a lower corner where the cell above carries a side, so
// that a frame reads as one closed rectangle.
FrameShape frame_shape(uint16_t bits, uint16_t above);

// One character cell: an ISO 8859-1 byte and a console text attribute.
struct Cell {
    unsigned char ch = ' ';
    uint16_t attribute = TEXT_ATTRIBUTE;
};

// The console's screen buffer: a fixed grid of cells, a cursor and the current
// attribute. Writes go here; a terminal draws from it.
class ScreenBuffer {
public:
    static constexpr int WIDTH = 120;
    static constexpr int HEIGHT = 25;

    // Fills every cell with a space at attribute 7 and homes the cursor.
    void clear();
    // Moves the cursor to (column, row); a position outside the buffer is
    // ignored and the cursor stays where it was, as a console refuses it.
    void move_cursor(int column, int row);
    void set_attribute(uint16_t attribute) { attribute_ = attribute; }
    // Writes bytes at the cursor, advancing it and wrapping at the end of a row;
    // what would fall below the last row is dropped.
    void write(const char* text, int length);

    const Cell& cell(int column, int row) const { return cells_[row][column]; }
    // frame_shape for the cell (column, row), which carries grid bits.
    FrameShape frame_shape_at(int column, int row) const;
    int cursor_column() const { return column_; }
    int cursor_row() const { return row_; }
    uint16_t attribute() const { return attribute_; }

    // Rows changed since the last call, one bit per row; clears the record.
    uint32_t take_dirty_rows();
    // Marks every row as changed, so that the next drawing covers the whole screen.
    void mark_all_dirty() { dirty_rows_ = (1u << HEIGHT) - 1; }

private:
    Cell cells_[HEIGHT][WIDTH];
    int column_ = 0;
    int row_ = 0;
    uint16_t attribute_ = TEXT_ATTRIBUTE;
    uint32_t dirty_rows_ = (1u << HEIGHT) - 1;
};
