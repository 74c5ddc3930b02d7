// The drawing of the terminal console: the buffer's cells as the terminal's
// characters, the frame in its line drawing, the size notice, and the
// terminal followed through resizes and stops.
#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/terminal/linux/curses_console.h"
#include "platform/terminal/linux/plain_text.h"
#include "platform/terminal/size_notice.h"

// Before the rows: the terminal taken back after a stop, and its new size
// after a resize.
void CursesConsole::begin_frame() {
    if (modes_.continue_pending()) take_back_terminal();
    if (modes_.resize_pending()) follow_resize();
}

void CursesConsole::end_frame() {
    refresh();
    modes_.keep_program_modes();
    keyboard_.push_when_answered();
}

void CursesConsole::follow_resize() {
    modes_.take_resize();
    winsize size{};
    if (system_size(output_fd_, input_fd_, size)) {
        size_known_ = true;
        resizeterm(size.ws_row, size.ws_col);
    }
    erase();
    clearok(curscr, TRUE);
    screen_.mark_all_dirty();
}

void CursesConsole::take_back_terminal() {
    // A stop from the keyboard popped the keyboard flags: pushed again (a
    // SIGSTOP left them on); releases that went to the shell meanwhile are made up.
    if (keyboard_.push_again_after_stop()) release_keys_down();
    modes_.take_back(capability("smkx"), cursor_visible_ ? "" : capability("civis"));
    clearok(curscr, TRUE);
    screen_.mark_all_dirty();
}

// The grid-line bits draw lines on cell edges, which a terminal cannot: each
// framed cell is drawn as the line-drawing character of its edges instead.
cchar_t CursesConsole::frame_character(int column, int row, short pair) const {
    const cchar_t* shape = WACS_HLINE;
    switch (screen_.frame_shape_at(column, row)) {
        case FrameShape::HORIZONTAL: shape = WACS_HLINE; break;
        case FrameShape::VERTICAL: shape = WACS_VLINE; break;
        case FrameShape::UPPER_LEFT: shape = WACS_ULCORNER; break;
        case FrameShape::UPPER_RIGHT: shape = WACS_URCORNER; break;
        case FrameShape::LOWER_LEFT: shape = WACS_LLCORNER; break;
        case FrameShape::LOWER_RIGHT: shape = WACS_LRCORNER; break;
    }
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attributes = 0;
    short ignored_pair = 0;
    getcchar(shape, text, &attributes, &ignored_pair, nullptr);
    cchar_t result{};
    setcchar(&result, text, attributes, pair, nullptr);
    return result;
}

void CursesConsole::draw_row(int row) {
    if (row >= LINES) return;
    const int width = std::min(COLS, ScreenBuffer::WIDTH);
    cchar_t line[ScreenBuffer::WIDTH];
    for (int column = 0; column < width; ++column) {
        const Cell& cell = screen_.cell(column, row);
        const short pair =
            colors_ ? static_cast<short>((cell.attribute & FOREGROUND_COLOR_BITS) + 1) : 0;
        const attr_t attributes = (cell.attribute & FOREGROUND_INTENSITY_BIT) ? A_BOLD : A_NORMAL;
        if (cell.attribute & GRID_BITS) {
            line[column] = frame_character(column, row, pair);
            continue;
        }
        wchar_t text[2] = {drawn_[static_cast<unsigned char>(cell.ch)], 0};
        setcchar(&line[column], text, attributes, pair, nullptr);
    }
    mvadd_wchnstr(row, 0, line, width);
}

// Each byte as the locale's character set has it: itself, or its plain
// likeness; '?' for a control character.
void CursesConsole::choose_characters() {
    const bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    for (int code = 0; code < 256; ++code) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            drawn_[code] = L'?';
        } else if (unicode || std::wcrtomb(bytes, static_cast<wchar_t>(code), &state) !=
                                  static_cast<size_t>(-1)) {
            drawn_[code] = static_cast<wchar_t>(code);
        } else {
            drawn_[code] = static_cast<wchar_t>(plain_character(static_cast<unsigned char>(code)));
        }
    }
}

// Whether the notice hides the screen: the terminal is smaller than the layout.
bool CursesConsole::notice_shown() const {
    return size_known_ && (COLS < layout_.columns || LINES < layout_.rows);
}

void CursesConsole::draw_size_notice() {
    std::wstring notice = size_notice(layout_.columns, layout_.rows, COLS, LINES);
    for (wchar_t& c : notice) {
        if (c >= 0 && c < 256) c = drawn_[c];
    }
    attr_set(A_REVERSE, colors_ ? TEXT_ATTRIBUTE + 1 : 0, nullptr);
    mvaddnwstr(LINES - 1, 0, notice.c_str(), COLS);
    clrtoeol();
    attr_set(A_NORMAL, colors_ ? TEXT_ATTRIBUTE + 1 : 0, nullptr);
}
