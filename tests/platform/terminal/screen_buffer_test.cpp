/*
 * Tests the screen buffer's text, wrapping, cursor limits, changed-row tracking and grid frame
 * shapes. Text is written at the cursor in the current attribute, wraps at the row's end, and is
 * dropped past the last cell. Changed rows come back as a bitmask that clears once taken. A grid
 * cell's box-drawing shape comes from its own grid bits and those of the cell above.
 */
#include "platform/terminal/screen_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_text.h"

namespace {

TEST(ScreenBuffer, WritesAtTheCursorWithTheAttribute) {
    ScreenBuffer s;
    s.clear();
    s.move_cursor(22, 13);
    s.set_attribute(6);
    s.write("G1\xE9", 3);
    EXPECT_EQ(text_at(s, 22, 13, 3), "G1\xE9");
    EXPECT_EQ(s.cell(24, 13).attribute, 6);
    // The cell after the three written keeps 7, the attribute clear leaves there, so the attribute
    // only marks cells written after it was set.
    EXPECT_EQ(s.cell(25, 13).attribute, 7);
    // 22 plus the three written characters puts the cursor at column 25.
    EXPECT_EQ(s.cursor_column(), 25);
}

TEST(ScreenBuffer, WrapsAtTheRowEndAndDropsBelowTheLastRow) {
    ScreenBuffer s;
    s.clear();
    s.move_cursor(ScreenBuffer::WIDTH - 2, 3);
    s.write("abcd", 4);
    EXPECT_EQ(text_at(s, ScreenBuffer::WIDTH - 2, 3, 2), "ab");
    // From WIDTH - 2, 'a' and 'b' fill the row's last two cells and 'c' and 'd' wrap to columns 0
    // and 1 of row 4.
    EXPECT_EQ(text_at(s, 0, 4, 2), "cd");
    s.move_cursor(ScreenBuffer::WIDTH - 1, ScreenBuffer::HEIGHT - 1);
    s.write("xyz", 3);
    // On the very last cell, 'x' lands there and 'y' and 'z' have no row to wrap to.
    EXPECT_EQ(s.cell(ScreenBuffer::WIDTH - 1, ScreenBuffer::HEIGHT - 1).ch, 'x');
    s.move_cursor(-1, 500);  // ignored
    // An off-screen move leaves the cursor where the writes left it, on the last row.
    EXPECT_EQ(s.cursor_row(), ScreenBuffer::HEIGHT - 1);
}

TEST(ScreenBuffer, TracksChangedRows) {
    ScreenBuffer s;
    // Takes and discards whatever rows a new buffer reports as changed, so only the write below
    // counts.
    s.take_dirty_rows();
    s.move_cursor(0, 14);
    s.write("=", 1);
    // Row 14 is bit 14, 16384.
    EXPECT_EQ(s.take_dirty_rows(), 1u << 14);
    EXPECT_EQ(s.take_dirty_rows(), 0u);
}

struct FrameCase {
    const char* name;
    uint16_t bits;
    uint16_t above;
    FrameShape shape;
};

class FrameShapes : public testing::TestWithParam<FrameCase> {};

// The cell above decides between a horizontal line and a lower corner, never
// between corners, sides and lines of the cell's own bits.
TEST_P(FrameShapes, FromTheCellsGridBitsAndTheCellAbove) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(frame_shape(c.bits, c.above), c.shape);
    ScreenBuffer s;
    s.clear();
    s.move_cursor(5, 0);
    // The grid bits ride in the attribute beside TEXT_ATTRIBUTE: row 0 carries the bits of the
    // cell above, row 1 the cell's own.
    s.set_attribute(TEXT_ATTRIBUTE | c.above);
    s.write(" ", 1);
    s.move_cursor(5, 1);
    s.set_attribute(TEXT_ATTRIBUTE | c.bits);
    s.write(" ", 1);
    // Read back from the buffer, the shape must be the one frame_shape gives for the same two sets
    // of bits.
    EXPECT_EQ(s.frame_shape_at(5, 1), c.shape);
}

constexpr uint16_t H = GRID_HORIZONTAL, L = GRID_LVERTICAL, R = GRID_RVERTICAL;

INSTANTIATE_TEST_SUITE_P(
    Cells, FrameShapes,
    testing::Values(FrameCase{"top_left", H | L, 0, FrameShape::UPPER_LEFT},
                    FrameCase{"top_left_under_a_side", H | L, L, FrameShape::UPPER_LEFT},
                    FrameCase{"top_right", H | R, 0, FrameShape::UPPER_RIGHT},
                    FrameCase{"top_edge", H, 0, FrameShape::HORIZONTAL},
                    FrameCase{"bottom_edge_under_a_line", H, H, FrameShape::HORIZONTAL},
                    FrameCase{"left_edge", L, H | L, FrameShape::VERTICAL},
                    FrameCase{"right_edge", R, R, FrameShape::VERTICAL},
                    FrameCase{"bottom_left", H, L, FrameShape::LOWER_LEFT},
                    FrameCase{"bottom_right", H, R, FrameShape::LOWER_RIGHT}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
