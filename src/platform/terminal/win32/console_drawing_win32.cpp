// The Windows console's drawing: each cell through the wide-character API,
// the frame in box-drawing characters, and the size notice.
#include <vector>

#include "platform/terminal/size_notice.h"
#include "platform/terminal/win32/console_win32.h"

namespace {

// The character a screen cell is drawn with: its ISO 8859-1 byte as the code
// point of the same value ('?' for a control character), or for a cell with
// grid-line bits the box-drawing character of its frame shape.
wchar_t drawn_character(const ScreenBuffer& screen, int column, int row) {
    const Cell& cell = screen.cell(column, row);
    if (cell.attribute & GRID_BITS) {
        switch (screen.frame_shape_at(column, row)) {
            case FrameShape::HORIZONTAL: return L'\x2500';
            case FrameShape::VERTICAL: return L'\x2502';
            case FrameShape::UPPER_LEFT: return L'\x250C';
            case FrameShape::UPPER_RIGHT: return L'\x2510';
            case FrameShape::LOWER_LEFT: return L'\x2514';
            case FrameShape::LOWER_RIGHT: return L'\x2518';
        }
    }
    if (cell.ch < 0x20 || (cell.ch >= 0x7F && cell.ch < 0xA0)) return L'?';
    return static_cast<wchar_t>(cell.ch);
}

// The attribute a screen cell is drawn with: its own without the grid-line
// bits, which the box-drawing characters replace.
WORD drawn_attribute(const Cell& cell) {
    return static_cast<WORD>(cell.attribute & ~GRID_BITS);
}

}  // namespace

// The notice on the window's last row, as wide as the window.
void Win32Console::draw_size_notice() {
    const int columns = window_area_.Right - window_area_.Left + 1;
    const int rows = window_area_.Bottom - window_area_.Top + 1;
    if (columns <= 0 || rows <= 0) return;
    const std::wstring notice = size_notice(layout_.columns, layout_.rows, columns, rows);
    std::vector<CHAR_INFO> line(static_cast<size_t>(columns));
    for (size_t i = 0; i < line.size(); ++i) {
        const bool in_notice = i < notice.size();
        line[i].Char.UnicodeChar = in_notice ? notice[i] : L' ';
        line[i].Attributes = in_notice ? NOTICE_ATTRIBUTE : TEXT_ATTRIBUTE;
    }
    notice_place_ = COORD{window_area_.Left, window_area_.Bottom};
    SMALL_RECT area{notice_place_.X, notice_place_.Y, window_area_.Right, notice_place_.Y};
    WriteConsoleOutputW(screen_buffer_, line.data(), COORD{static_cast<SHORT>(columns), 1},
                        COORD{0, 0}, &area);
    notice_shown_ = true;
}

void Win32Console::end_frame() {
    if (cursor_visible_) {
        SetConsoleCursorPosition(screen_buffer_, COORD{static_cast<SHORT>(screen_.cursor_column()),
                                                       static_cast<SHORT>(screen_.cursor_row())});
    }
}

void Win32Console::draw_row(int row) {
    CHAR_INFO line[ScreenBuffer::WIDTH];
    for (int column = 0; column < ScreenBuffer::WIDTH; ++column) {
        line[column].Char.UnicodeChar = drawn_character(screen_, column, row);
        line[column].Attributes = drawn_attribute(screen_.cell(column, row));
    }
    SMALL_RECT area{0, static_cast<SHORT>(row), ScreenBuffer::WIDTH - 1, static_cast<SHORT>(row)};
    WriteConsoleOutputW(screen_buffer_, line, COORD{ScreenBuffer::WIDTH, 1}, COORD{0, 0}, &area);
}
