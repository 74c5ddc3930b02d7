#pragma once

// Where everything sits on the tool's screen, as (column, row) from 0. Every
// label at LABEL_COLUMN is padded to 18 characters, so that its value starts at
// VALUE_COLUMN.

// The cells the layout covers: a console smaller than this hides part of it,
// and shows a notice of the size it needs instead.
constexpr int LAYOUT_COLUMNS = 119;
constexpr int LAYOUT_ROWS = 22;

constexpr int LABEL_COLUMN = 4;
constexpr int VALUE_COLUMN = 22;

constexpr int BANNER_COLUMN = 35;
constexpr int BANNER_ROW = 4;
constexpr int FRAME_TOP_ROW = 9;
constexpr int OBJECT_ROW = 11;
constexpr int VERSION_ROW = 12;

// The line being written, shown after its label.
constexpr int ECHO_ROW = 13;
constexpr int ECHO_COLUMN = VALUE_COLUMN;

// The progress bar: the label's last character, its opening "|", is the bar's start.
constexpr int PROGRESS_ROW = 14;
constexpr int PROGRESS_START_COLUMN = VALUE_COLUMN;
constexpr int PERCENT_COLUMN = 106;

// A refused entry's error line takes the progress bar's row: the screen is
// cleared and drawn again right after it.
constexpr int ERROR_ROW = PROGRESS_ROW;

constexpr int COMPLETION_ROW = 15;

// The print summary after a complete run, one line a row, below the prompts.
constexpr int SUMMARY_ROW = 19;

// The typed characters of an entry start this many columns after its prompt.
constexpr int PROMPT_GAP = 2;
