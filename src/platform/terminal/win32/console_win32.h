#pragma once

// The console through the Windows console API, in four files: the set-up
// (console_win32.cpp), the window's size and style (console_window_win32.cpp),
// the drawing (console_drawing_win32.cpp) and the input
// (console_input_win32.cpp).
#include <windows.h>

#include <string>

#include "platform/process/termination.h"
#include "platform/terminal/system_console.h"

constexpr UINT TOOL_CODE_PAGE = 28591;  // ISO 8859-1, the screen texts' encoding
constexpr LONG FIXED_WINDOW_BITS = WS_MAXIMIZEBOX | WS_THICKFRAME;
// Ctrl+C and Ctrl+Break stay signals (the control handler ends the run); no
// quick-edit selection, which would hold every console write and with it the
// whole run; no mouse or window events.
constexpr DWORD TOOL_INPUT_MODE = ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr SHORT MIN_WIDTH = ScreenBuffer::WIDTH;
constexpr SHORT MIN_HEIGHT = ScreenBuffer::HEIGHT;
// The window asked for: the whole screen, as large as a new console opens.
constexpr SHORT WANTED_WINDOW_WIDTH = ScreenBuffer::WIDTH;
constexpr SHORT WANTED_WINDOW_HEIGHT = 30;
// Black on grey: the notice stands out from the screen, as in reverse video.
constexpr WORD NOTICE_ATTRIBUTE = BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE;
// While the notice shows, how often the window's size is read again as the
// tool waits for a key: resizing the window sends the tool no event.
constexpr DWORD WINDOW_CHECK_MS = 200;

// What the tool changes in the operator's console, as it was, to be put back
// by the destructor or, on a control event, by the control handler's thread.
struct ConsoleRestore {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;  // standard output
    // The screen buffer active at the start, made active again at the end.
    // Standard output may not do: where it is the console's current output
    // (wine), it follows the active buffer, the tool's, and a command
    // interpreter's next output would land on the tool's screen.
    HANDLE screen = INVALID_HANDLE_VALUE;
    DWORD input_mode = 0;
    UINT input_code_page = 0;
    UINT output_code_page = 0;
    std::wstring title;
    HWND window = nullptr;
    LONG window_style = 0;
    // The part of the starting screen buffer the window showed.
    SMALL_RECT window_area{};
    bool window_area_known = false;
};

class Win32Console final : public SystemConsole {
public:
    Win32Console(Termination& termination, HANDLE input, HANDLE output, ScreenSize layout)
        : termination_(termination), layout_(layout) {
        restore_.input = input;
        restore_.output = output;
    }
    // False, with the cause in `why`, when the console cannot be used.
    bool open(std::string& why);
    ~Win32Console() override;

    void set_title(const char* title) override;
    void set_cursor_visible(bool visible) override;
    void flush_input() override;
    void sleep_ms(int milliseconds) override;

protected:
    int do_read_events(KeyEvent* events, int capacity) override;
    void begin_frame() override { follow_window(); }
    void draw_row(int row) override;
    bool notice_shown() const override { return !whole_layout_shown_; }
    void draw_size_notice() override;
    void end_frame() override;

private:
    void enlarge_window(COORD buffer_size);
    void follow_window();

    Termination& termination_;
    const ScreenSize layout_;  // a smaller window shows the size notice
    ConsoleRestore restore_;
    Termination::Registration restore_registration_;
    bool changed_ = false;  // the console holds something to put back
    HANDLE screen_buffer_ = INVALID_HANDLE_VALUE;
    DWORD cursor_size_ = 25;
    bool cursor_visible_ = true;
    // A key event that stands for several presses (an auto-repeat the console
    // folded into one record), given out one press per read.
    KeyEvent repeated_{};
    WORD repeats_left_ = 0;
    // The window's part of the tool's screen buffer, and whether it shows the
    // whole layout; when not, the notice is on its last row.
    SMALL_RECT window_area_{};
    bool whole_layout_shown_ = false;
    bool changed_style_ = false;
    bool notice_shown_ = false;
    COORD notice_place_{};
};
