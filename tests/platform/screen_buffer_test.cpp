/*
 * Checks the screen model by writing bytes at the cursor and reading back cells, text, cursor
 * position and the mask of changed rows.
 */
#include "platform/screen_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(ScreenBuffer, WritesAtTheCursorWithTheAttribute) {
    ScreenBuffer s;
    s.clear();
    s.move_cursor(22, 13);
    s.set_attribute(6);
    // Each byte fills one cell, so three bytes move the cursor from column 22 to 25, and the cell
    // after them keeps the cleared attribute 7.
    s.write("G1\xE9", 3);
    EXPECT_EQ(s.text_at(22, 13, 3), "G1\xE9");
    EXPECT_EQ(s.cell(24, 13).attribute, 6);
    EXPECT_EQ(s.cell(25, 13).attribute, 7);
    EXPECT_EQ(s.cursor_column(), 25);
}

TEST(ScreenBuffer, WrapsAtTheRowEndAndDropsBelowTheLastRow) {
    ScreenBuffer s;
    s.clear();
    s.move_cursor(ScreenBuffer::WIDTH - 2, 3);
    s.write("abcd", 4);
    EXPECT_EQ(s.text_at(ScreenBuffer::WIDTH - 2, 3, 2), "ab");
    EXPECT_EQ(s.text_at(0, 4, 2), "cd");
    s.move_cursor(ScreenBuffer::WIDTH - 1, ScreenBuffer::HEIGHT - 1);
    s.write("xyz", 3);
    EXPECT_EQ(s.cell(ScreenBuffer::WIDTH - 1, ScreenBuffer::HEIGHT - 1).ch, 'x');
    s.move_cursor(-1, 500);  // ignored
    EXPECT_EQ(s.cursor_row(), ScreenBuffer::HEIGHT - 1);
}

TEST(ScreenBuffer, TracksChangedRows) {
    ScreenBuffer s;
    // Empties the mask first, so only the write below shows in it: row 14 sets bit 14.
    s.take_dirty_rows();
    s.move_cursor(0, 14);
    s.write("=", 1);
    EXPECT_EQ(s.take_dirty_rows(), 1u << 14);
    EXPECT_EQ(s.take_dirty_rows(), 0u);
}

}  // namespace
