// The Windows console's window: as large as the screen where the display
// allows, and kept from being resized once it shows the whole layout.
#include <algorithm>

#include "platform/terminal/win32/console_win32.h"

namespace {

// A window extent at least `wanted` (when `largest`, 0 for unknown, allows
// it), never smaller than it is now, and within the buffer.
SHORT window_extent(SHORT now, SHORT wanted, SHORT largest, SHORT buffer) {
    const SHORT target = largest > 0 ? std::min(wanted, largest) : wanted;
    return std::min(std::max(now, target), buffer);
}

bool shows_whole_layout(const SMALL_RECT& area, ScreenSize layout) {
    return area.Right - area.Left + 1 >= layout.columns &&
           area.Bottom - area.Top + 1 >= layout.rows;
}

}  // namespace

// The window shows the whole screen from the buffer's first cell where the
// display allows; a terminal that owns the window's size may refuse.
void Win32Console::enlarge_window(COORD buffer_size) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_buffer_, &info)) return;
    const COORD largest = GetLargestConsoleWindowSize(screen_buffer_);
    const SMALL_RECT& now = info.srWindow;
    const SHORT width = window_extent(static_cast<SHORT>(now.Right - now.Left + 1),
                                      WANTED_WINDOW_WIDTH, largest.X, buffer_size.X);
    const SHORT height = window_extent(static_cast<SHORT>(now.Bottom - now.Top + 1),
                                       WANTED_WINDOW_HEIGHT, largest.Y, buffer_size.Y);
    const SMALL_RECT area{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    SetConsoleWindowInfo(screen_buffer_, TRUE, &area);
}

// Reads the window's part of the buffer. The window keeps its sizing border
// and maximise box, so that the operator can enlarge it, until it shows the
// whole layout; then it can be neither resized nor maximised. The notice
// left by a smaller window is taken away.
void Win32Console::follow_window() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_buffer_, &info)) return;
    window_area_ = info.srWindow;
    const bool whole = shows_whole_layout(window_area_, layout_);
    const COORD place{window_area_.Left, window_area_.Bottom};
    if (notice_shown_ && (whole || place.X != notice_place_.X || place.Y != notice_place_.Y)) {
        DWORD done = 0;
        const DWORD width = static_cast<DWORD>(info.dwSize.X - notice_place_.X);
        FillConsoleOutputCharacterW(screen_buffer_, L' ', width, notice_place_, &done);
        FillConsoleOutputAttribute(screen_buffer_, TEXT_ATTRIBUTE, width, notice_place_, &done);
        notice_shown_ = false;
        screen_.mark_all_dirty();
    }
    if (restore_.window && (whole != whole_layout_shown_ || !changed_style_)) {
        SetWindowLongA(restore_.window, GWL_STYLE,
                       whole ? restore_.window_style & ~FIXED_WINDOW_BITS : restore_.window_style);
        changed_style_ = true;
    }
    whole_layout_shown_ = whole;
}
