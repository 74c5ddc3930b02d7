#pragma once

#include <cstdint>
#include <string>

// One character cell: an ISO 8859-1 byte and a console text attribute.
struct Cell {
    unsigned char ch = ' ';
    uint16_t attribute = 7;
};

// The console's screen buffer: a fixed grid of cells, a cursor and the current
// attribute. Writes go here; a terminal draws from it.
class ScreenBuffer {
public:
    static constexpr int WIDTH = 120;
    static constexpr int HEIGHT = 25;

    // Fills every cell with a space at attribute 7 and homes the cursor.
    void clear();
    void move_cursor(int column, int row);
    void set_attribute(uint16_t attribute) { attribute_ = attribute; }
    // Writes bytes at the cursor, advancing it and wrapping at the end of a row;
    // what would fall below the last row is dropped.
    void write(const char* text, int length);

    const Cell& cell(int column, int row) const { return cells_[row][column]; }
    // The characters of `length` cells from (column, row), for tests and diagnostics.
    std::string text_at(int column, int row, int length) const;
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
    uint16_t attribute_ = 7;
    uint32_t dirty_rows_ = (1u << HEIGHT) - 1;
};
