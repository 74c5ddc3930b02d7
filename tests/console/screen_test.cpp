/*
 * Checks what draw_title_block and the progress bar leave on a ScriptedConsole screen buffer. The
 * title test compares each text line and its attribute cell by cell, then scans the whole buffer
 * to require that only the frame's border cells carry the bits under mask 0xFC00. The progress
 * tests drive progress_init, progress_line and progress_close in that order and read the mark row
 * and the percentage text on row 14.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gcode/print_program.h"
#include "support/screen_text.h"
#include "support/scripted_console.h"

namespace {

// An expected run of text at a column and row, with the attribute every one of its cells must
// carry.
struct Text {
    int column;
    int row;
    const char* text;
    uint16_t attribute;
};

TEST(TitleBlock, EveryCellOfTheLayout) {
    ScriptedConsole console;
    console.clear_screen();
    console.set_attribute(3);  // whatever was in force before
    draw_title_block(console);
    const ScreenBuffer& s = console.screen();
    const Text texts[] = {
        {35, 4, "Tolvarinecraft - Impression 3d norva zozezu", 6},
        {4, 11, "Objet 3d:         visi\xE8re avec trous pour carreaux", 7},
        {4, 12, "Version:          1.2.0 - 11/11/2024", 7},
        {4, 13, "Ecriture gcode:   ", 7},
        {4, 14, "Progression:      |", 7},
    };
    for (const Text& t : texts) {
        const int length = static_cast<int>(std::strlen(t.text));
        EXPECT_EQ(text_at(s, t.column, t.row, length), t.text);
        for (int c = t.column; c < t.column + length; ++c) {
            EXPECT_EQ(s.cell(c, t.row).attribute, t.attribute) << c << "," << t.row;
        }
        // The cell just past each text must be a space, so no longer string was drawn there.
        EXPECT_EQ(s.cell(t.column + length, t.row).ch, ' ');
    }
    EXPECT_EQ(std::strlen(texts[1].text), 50u);
    EXPECT_EQ(std::strlen(texts[4].text), 19u);
    EXPECT_EQ(s.attribute(), 7);
    // The frame: every cell a space with its grid bits; nothing outside it.
    auto frame_attribute = [](int c, int r) -> uint16_t {
        // Row 9 is the top edge, with distinct values at columns 1 and 118; row 21 is the bottom
        // edge with one value throughout; columns 1 and 118 are the sides.
        if (r == 9) return c == 1 ? 0x0C07 : c == 118 ? 0x1407 : 0x0407;
        if (r == 21) return 0x0407;
        if (c == 118) return 0x1007;
        if (c == 1) return 0x0807;
        return 0;
    };
    for (int r = 0; r < ScreenBuffer::HEIGHT; ++r) {
        for (int c = 0; c < ScreenBuffer::WIDTH; ++c) {
            // A cell is in the frame only on the border of rows 9 to 21 and columns 1 to 118;
            // interior and outside cells must have no bits under 0xFC00.
            const bool in_frame = r >= 9 && r <= 21 && c >= 1 && c <= 118 &&
                                  (r == 9 || r == 21 || c == 1 || c == 118);
            const uint16_t grid = s.cell(c, r).attribute & 0xFC00;
            if (in_frame) {
                EXPECT_EQ(s.cell(c, r).attribute, frame_attribute(c, r)) << c << "," << r;
                EXPECT_EQ(s.cell(c, r).ch, ' ');
            } else {
                EXPECT_EQ(grid, 0) << c << "," << r;
            }
        }
    }
}

// A bar used before starts again from its first column and from 0 %.
TEST(ProgressBar, FirstLineDrawsAMarkAndOnePercent) {
    ScriptedConsole console;
    console.clear_screen();
    ProgressBar bar;
    bar.percent = 5;
    bar.next_column = 40;
    progress_init(bar, EXPECTED_LINES);
    progress_line(bar, console, 1);
    EXPECT_EQ(text_at(console.screen(), 23, 14, 1), "=");
    EXPECT_EQ(text_at(console.screen(), 106, 14, 6), "  1 % ");
}

TEST(ProgressBar, WholeRun) {
    ScriptedConsole console;
    console.clear_screen();
    ProgressBar bar;
    progress_init(bar, EXPECTED_LINES);
    std::vector<uint64_t> mark_lines;
    std::vector<std::string> shown;
    for (uint64_t line = 1; line <= EXPECTED_LINES - 1; ++line) {
        const int before = bar.next_column;
        progress_line(bar, console, line);
        // A line counts as a mark line only when next_column moves; the percentage text is
        // captured at each such line.
        if (bar.next_column != before) {
            mark_lines.push_back(line);
            shown.push_back(text_at(console.screen(), 106, 14, 7));
        }
    }
    progress_close(bar, console);
    ASSERT_EQ(mark_lines.size(), 80u);
    EXPECT_EQ(std::vector<uint64_t>(mark_lines.begin(), mark_lines.begin() + 5),
              (std::vector<uint64_t>{1, 47355, 94710, 142064, 189419}));
    EXPECT_EQ(mark_lines.back(), 3741012u);
    EXPECT_EQ(shown[0], "  1 %  ");
    EXPECT_EQ(shown[3], "  5 %  ");
    EXPECT_EQ(shown[49], "  62 % ");
    EXPECT_EQ(shown[50], "  64 % ");
    EXPECT_EQ(shown[79], "  100 %");
    // After progress_close, columns 23 to 102 hold the 80 marks and column 103 the closing "|".
    EXPECT_EQ(text_at(console.screen(), 23, 14, 81), std::string(80, '=') + "|");
    EXPECT_EQ(bar.next_column, 104);
}

}  // namespace
