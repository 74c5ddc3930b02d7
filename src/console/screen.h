#pragma once

#include <cstdint>

class Console;

// The progress display on row 14.
struct ProgressBar {
    int32_t start_column;        // the bar's opening "|"
    int32_t next_column;         // where the next mark, or the closing "|", goes
    double percent;              // the percentage shown, grown by 1.26 per mark
    uint64_t lines_per_percent;  // whole lines of the run per percent: where the marks fall
};

// Draws the banner, the frame and the label lines; leaves attribute 7 in force.
void draw_title_block(Console& console);
// Draws the grid-line frame around columns 1 to 118 and rows top_row to top_row + 12.
void draw_frame(Console& console, int top_row);

// Sets the bar to its initial values, for a run of `expected_lines` lines.
void progress_init(ProgressBar& bar, uint64_t expected_lines);
// Draws a mark and the percentage when one is due for `lines_received` (this line included).
void progress_line(ProgressBar& bar, Console& console, uint64_t lines_received);
// Draws the closing "|" after the last mark.
void progress_close(ProgressBar& bar, Console& console);
