/*
 * Draws the tool's fixed screen and its progress bar through Console calls that each move the
 * cursor before writing. The title block writes the banner, then the frame, then the label lines.
 * The frame's lines come from grid attributes on blank cells, not from characters. A ProgressBar
 * is set by progress_init and grown by at most one mark per progress_line call while the line
 * count passes its threshold. progress_close then writes after the last mark.
 */
#include "console/screen.h"

#include <charconv>
#include <cstring>

#include "console/layout.h"
#include "platform/terminal/console.h"
#include "visor_version.h"

namespace {

// Each frame cell is a space whose attribute adds grid lines to the text colours, so the console
// draws the line around that cell.
constexpr uint16_t FRAME_TOP_LEFT = TEXT_ATTRIBUTE | GRID_HORIZONTAL | GRID_LVERTICAL;
constexpr uint16_t FRAME_HORIZONTAL = TEXT_ATTRIBUTE | GRID_HORIZONTAL;
constexpr uint16_t FRAME_TOP_RIGHT = TEXT_ATTRIBUTE | GRID_HORIZONTAL | GRID_RVERTICAL;
constexpr uint16_t FRAME_RIGHT = TEXT_ATTRIBUTE | GRID_RVERTICAL;
constexpr uint16_t FRAME_LEFT = TEXT_ATTRIBUTE | GRID_LVERTICAL;
constexpr int FRAME_LEFT_COLUMN = 1;
constexpr int FRAME_RIGHT_COLUMN = 118;
constexpr double PERCENT_PER_MARK = 1.26;

struct Label {
    int row;
    const char* text;
};

const Label LABELS[] = {
    {OBJECT_ROW, "Objet 3d:         visi\xE8re avec trous pour carreaux"},
    {VERSION_ROW, "Version:          " VISOR_VERSION " - 11/11/2024"},
    {ECHO_ROW, "Ecriture gcode:   "},
    {PROGRESS_ROW, "Progression:      |"},
};

void write_text(Console& console, int column, int row, const char* text) {
    console.move_cursor(column, row);
    console.write(text, static_cast<int>(std::strlen(text)));
}

void frame_cell(Console& console, int column, int row, uint16_t attribute) {
    console.move_cursor(column, row);
    console.set_attribute(attribute);
    console.write(" ", 1);
}

}  // namespace

void draw_title_block(Console& console) {
    console.set_attribute(EMPHASIS_ATTRIBUTE);
    write_text(console, BANNER_COLUMN, BANNER_ROW, "Tolvarinecraft - Impression 3d norva zozezu");
    draw_frame(console, FRAME_TOP_ROW);
    // draw_frame leaves the last grid attribute in force; without this reset the labels would be
    // drawn with grid lines.
    console.set_attribute(TEXT_ATTRIBUTE);
    for (const Label& label : LABELS) write_text(console, LABEL_COLUMN, label.row, label.text);
}

void draw_frame(Console& console, int top) {
    const int bottom = top + 12;
    frame_cell(console, FRAME_LEFT_COLUMN, top, FRAME_TOP_LEFT);
    for (int c = FRAME_LEFT_COLUMN + 1; c < FRAME_RIGHT_COLUMN; ++c)
        frame_cell(console, c, top, FRAME_HORIZONTAL);
    frame_cell(console, FRAME_RIGHT_COLUMN, top, FRAME_TOP_RIGHT);
    for (int r = top + 1; r < bottom; ++r) frame_cell(console, FRAME_RIGHT_COLUMN, r, FRAME_RIGHT);
    // The bottom edge runs from right to left and takes plain horizontal cells at both corners,
    // with no vertical line.
    for (int c = FRAME_RIGHT_COLUMN; c >= FRAME_LEFT_COLUMN; --c)
        frame_cell(console, c, bottom, FRAME_HORIZONTAL);
    for (int r = bottom - 1; r > top; --r) frame_cell(console, FRAME_LEFT_COLUMN, r, FRAME_LEFT);
}

void progress_init(ProgressBar& bar, uint64_t expected_lines) {
    bar = ProgressBar{};
    bar.start_column = PROGRESS_START_COLUMN;
    bar.next_column = bar.start_column + 1;
    bar.percent = 0.0;
    // Whole lines per percent: the truncation sets where the marks fall.
    bar.lines_per_percent = expected_lines / 100;
}

void progress_line(ProgressBar& bar, Console& console, uint64_t lines_received) {
    const double threshold = static_cast<double>(bar.lines_per_percent) * bar.percent;
    if (!(static_cast<double>(lines_received) > threshold)) return;
    console.move_cursor(bar.next_column, PROGRESS_ROW);
    console.write("=", 1);
    ++bar.next_column;
    bar.percent += PERCENT_PER_MARK;
    char text[8] = {' ', ' '};
    char* end = std::to_chars(text + 2, text + 5, static_cast<int>(bar.percent)).ptr;
    *end++ = ' ';
    *end++ = '%';
    console.move_cursor(PERCENT_COLUMN, PROGRESS_ROW);
    console.write(text, static_cast<int>(end - text));
}

void progress_close(ProgressBar& bar, Console& console) {
    console.move_cursor(bar.next_column, PROGRESS_ROW);
    console.write("|", 1);
    ++bar.next_column;
}
