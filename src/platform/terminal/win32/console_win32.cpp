// The console through the Windows console API.
//
// The tool draws into a screen buffer of its own, made active while it runs,
// as a terminal's alternate screen on Linux: the operator's console keeps its
// text and gets it back at the end, with what the tool printed after it.
//
// The frame is drawn with box-drawing characters, as on Linux, not with the
// grid-line attribute bits: the classic console host draws those only under
// East Asian code pages (or with ENABLE_LVB_GRID_WORLDWIDE), and Windows
// Terminal never does, so under code page 28591 the frame would not show.
// Cells go out through the wide-character API, so that neither the box
// characters nor the accented letters depend on the output code page.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/text/messages.h"
#include "platform/terminal/size_notice.h"
#include "platform/process/termination.h"
#include "platform/text/win32/error_text.h"
#include "platform/text/win32/wide_text.h"
#include "platform/terminal/win32/windows_console.h"

namespace {

constexpr UINT TOOL_CODE_PAGE = 28591;  // ISO 8859-1, the screen texts' encoding
constexpr LONG FIXED_WINDOW_BITS = WS_MAXIMIZEBOX | WS_THICKFRAME;
constexpr auto FRAME_INTERVAL = std::chrono::milliseconds(16);  // about 60 frames a second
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

void put_back(const ConsoleRestore& r) {
    const HANDLE screen = r.screen != INVALID_HANDLE_VALUE ? r.screen : r.output;
    SetConsoleActiveScreenBuffer(screen);
    // The window takes back its size and place, which the tool's screen changed.
    if (r.window_area_known) SetConsoleWindowInfo(screen, TRUE, &r.window_area);
    // Quick-edit and insert mode are only set back with the flag that allows it.
    DWORD input_mode = r.input_mode;
    if (input_mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE))
        input_mode |= ENABLE_EXTENDED_FLAGS;
    SetConsoleMode(r.input, input_mode);
    if (r.input_code_page) SetConsoleCP(r.input_code_page);
    if (r.output_code_page) SetConsoleOutputCP(r.output_code_page);
    SetConsoleTitleW(r.title.c_str());
    if (r.window) SetWindowLongA(r.window, GWL_STYLE, r.window_style);
}

// However the run ends, the keys typed for the tool are dropped, so that the
// command interpreter does not read them, and the console is put back.
void give_back(const ConsoleRestore& r) {
    FlushConsoleInputBuffer(r.input);
    put_back(r);
}

// The cleanup on a control event.
void put_back_on_termination(void* context) {
    give_back(*static_cast<const ConsoleRestore*>(context));
}

// The whole title, however long: read again into a larger buffer for as long
// as it fills the buffer (a title that does not fit is cut, or not read).
std::wstring console_title() {
    constexpr DWORD MOST = 1u << 20;
    for (DWORD size = 1024;; size *= 2) {
        std::wstring title(size, L'\0');
        const DWORD length = GetConsoleTitleW(title.data(), size);
        const bool filled =
            length == 0 ? GetLastError() == ERROR_INSUFFICIENT_BUFFER : length >= size - 1;
        if (!filled || size >= MOST) {
            title.resize(std::min(length, size));
            return title;
        }
    }
}

// Key events carry the console's own virtual-key codes, which the portable
// names of the modifier and lock keys must be: they alone end no wait for a key.
static_assert(vk::SHIFT == VK_SHIFT && vk::CONTROL == VK_CONTROL && vk::MENU == VK_MENU);
static_assert(vk::CAPITAL == VK_CAPITAL && vk::NUM_LOCK == VK_NUMLOCK &&
              vk::SCROLL_LOCK == VK_SCROLL);
static_assert(vk::LEFT_WINDOWS == VK_LWIN && vk::RIGHT_WINDOWS == VK_RWIN);
static_assert(vk::LEFT_SHIFT == VK_LSHIFT && vk::RIGHT_SHIFT == VK_RSHIFT);
static_assert(vk::LEFT_CONTROL == VK_LCONTROL && vk::RIGHT_CONTROL == VK_RCONTROL);
static_assert(vk::LEFT_MENU == VK_LMENU && vk::RIGHT_MENU == VK_RMENU);

// The ISO 8859-1 byte of a key's character, 0 for a character that has none.
// Keys are read as Unicode rather than converted by the console's input code
// page, whose conversion may give a look-alike or "?" for a character it
// lacks: a character outside ISO 8859-1 types nothing of its own.
char latin1_character(WCHAR character) {
    return character <= 0xFF ? static_cast<char>(character) : 0;
}

// The modifier keys a key record says are held.
uint8_t held_modifiers(DWORD state) {
    uint8_t modifiers = 0;
    if (state & SHIFT_PRESSED) modifiers |= modifier::SHIFT;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) modifiers |= modifier::CONTROL;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) modifiers |= modifier::ALT;
    return modifiers;
}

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

class WindowsConsole final : public Console {
public:
    WindowsConsole(Termination& termination, HANDLE input, HANDLE output)
        : termination_(termination) {
        restore_.input = input;
        restore_.output = output;
    }
    // False, with the cause in `why`, when the console cannot be used.
    bool open(std::string& why);
    ~WindowsConsole() override;

    void set_title(const char* title) override;
    void set_cursor_visible(bool visible) override;
    void flush_input() override;
    void sleep_ms(int milliseconds) override;

protected:
    int do_read_events(KeyEvent* events, int capacity) override;
    void screen_changed() override;

private:
    void present();
    void draw_row(int row);
    void enlarge_window(COORD buffer_size);
    void follow_window();
    void draw_size_notice();

    Termination& termination_;
    ConsoleRestore restore_;
    Termination::Registration restore_registration_;
    bool changed_ = false;  // the console holds something to put back
    HANDLE screen_buffer_ = INVALID_HANDLE_VALUE;
    DWORD cursor_size_ = 25;
    bool cursor_visible_ = true;
    std::chrono::steady_clock::time_point last_present_{};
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

// A window extent at least `wanted` (when `largest`, 0 for unknown, allows
// it), never smaller than it is now, and within the buffer.
SHORT window_extent(SHORT now, SHORT wanted, SHORT largest, SHORT buffer) {
    const SHORT target = largest > 0 ? std::min(wanted, largest) : wanted;
    return std::min(std::max(now, target), buffer);
}

bool shows_whole_layout(const SMALL_RECT& area) {
    return area.Right - area.Left + 1 >= LAYOUT_COLUMNS &&
           area.Bottom - area.Top + 1 >= LAYOUT_ROWS;
}

bool WindowsConsole::open(std::string& why) {
    DWORD output_mode = 0;
    if (!GetConsoleMode(restore_.output, &output_mode)) {
        why = message_text(tr("no console on standard output"));
        return false;
    }
    if (!GetConsoleMode(restore_.input, &restore_.input_mode)) {
        why = message_text(tr("no console on standard input"));
        return false;
    }
    restore_.input_code_page = GetConsoleCP();
    restore_.output_code_page = GetConsoleOutputCP();
    restore_.title = console_title();
    restore_.window = GetConsoleWindow();
    if (restore_.window) restore_.window_style = GetWindowLongA(restore_.window, GWL_STYLE);
    restore_.screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO shown{};
    restore_.window_area_known = GetConsoleScreenBufferInfo(
        restore_.screen != INVALID_HANDLE_VALUE ? restore_.screen : restore_.output, &shown);
    restore_.window_area = shown.srWindow;
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(restore_.output, &cursor)) cursor_size_ = cursor.dwSize;
    restore_registration_ = termination_.add(put_back_on_termination, &restore_);
    changed_ = true;

    SetConsoleMode(restore_.input, TOOL_INPUT_MODE);
    SetConsoleCP(TOOL_CODE_PAGE);
    SetConsoleOutputCP(TOOL_CODE_PAGE);

    screen_buffer_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_buffer_ == INVALID_HANDLE_VALUE) {
        why = message_text(tr("the console cannot make a screen buffer: {1}"),
                           {error_text(GetLastError())});
        return false;
    }
    // As large as the window, at least as large as the screen the tool draws,
    // and as tall as the window asked for.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen_buffer_, &info);
    const COORD size{std::max(info.dwSize.X, MIN_WIDTH),
                     std::max({info.dwSize.Y, MIN_HEIGHT, WANTED_WINDOW_HEIGHT})};
    if (size.X != info.dwSize.X || size.Y != info.dwSize.Y)
        SetConsoleScreenBufferSize(screen_buffer_, size);
    // Grey on black everywhere, the tool's screen and any room around it.
    DWORD done = 0;
    const DWORD cells = static_cast<DWORD>(size.X) * static_cast<DWORD>(size.Y);
    FillConsoleOutputCharacterW(screen_buffer_, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(screen_buffer_, TEXT_ATTRIBUTE, cells, COORD{0, 0}, &done);
    SetConsoleTextAttribute(screen_buffer_, TEXT_ATTRIBUTE);
    if (!SetConsoleActiveScreenBuffer(screen_buffer_)) {
        why = message_text(tr("the console cannot show a screen buffer: {1}"),
                           {error_text(GetLastError())});
        return false;
    }
    enlarge_window(size);
    follow_window();
    screen_.clear();
    return true;
}

// The window shows the whole screen from the buffer's first cell where the
// display allows; a terminal that owns the window's size may refuse.
void WindowsConsole::enlarge_window(COORD buffer_size) {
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
void WindowsConsole::follow_window() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_buffer_, &info)) return;
    window_area_ = info.srWindow;
    const bool whole = shows_whole_layout(window_area_);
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

// The notice on the window's last row, as wide as the window.
void WindowsConsole::draw_size_notice() {
    const int columns = window_area_.Right - window_area_.Left + 1;
    const int rows = window_area_.Bottom - window_area_.Top + 1;
    if (columns <= 0 || rows <= 0) return;
    const std::wstring notice = size_notice(LAYOUT_COLUMNS, LAYOUT_ROWS, columns, rows);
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

// A control event between the giving back and the clearing of the
// registration puts the console back once more, which does no harm.
WindowsConsole::~WindowsConsole() {
    if (screen_buffer_ != INVALID_HANDLE_VALUE) present();
    if (changed_) give_back(restore_);
    restore_registration_.clear();  // before the handles it uses are closed
    if (screen_buffer_ != INVALID_HANDLE_VALUE) CloseHandle(screen_buffer_);
    if (restore_.screen != INVALID_HANDLE_VALUE) CloseHandle(restore_.screen);
}

void WindowsConsole::set_title(const char* title) {
    SetConsoleTitleW(wide_from_latin1(title).c_str());
}

void WindowsConsole::set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    const CONSOLE_CURSOR_INFO cursor{visible ? cursor_size_ : 1, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(screen_buffer_, &cursor);
}

void WindowsConsole::screen_changed() {
    if (std::chrono::steady_clock::now() - last_present_ >= FRAME_INTERVAL) present();
}

void WindowsConsole::present() {
    follow_window();
    const uint32_t dirty = screen_.take_dirty_rows();
    for (int row = 0; row < ScreenBuffer::HEIGHT; ++row) {
        if (dirty & (1u << row)) draw_row(row);
    }
    if (!whole_layout_shown_) draw_size_notice();
    if (cursor_visible_) {
        SetConsoleCursorPosition(screen_buffer_, COORD{static_cast<SHORT>(screen_.cursor_column()),
                                                       static_cast<SHORT>(screen_.cursor_row())});
    }
    last_present_ = std::chrono::steady_clock::now();
}

void WindowsConsole::draw_row(int row) {
    CHAR_INFO line[ScreenBuffer::WIDTH];
    for (int column = 0; column < ScreenBuffer::WIDTH; ++column) {
        line[column].Char.UnicodeChar = drawn_character(screen_, column, row);
        line[column].Attributes = drawn_attribute(screen_.cell(column, row));
    }
    SMALL_RECT area{0, static_cast<SHORT>(row), ScreenBuffer::WIDTH - 1, static_cast<SHORT>(row)};
    WriteConsoleOutputW(screen_buffer_, line, COORD{ScreenBuffer::WIDTH, 1}, COORD{0, 0}, &area);
}

int WindowsConsole::do_read_events(KeyEvent* events, int capacity) {
    if (capacity <= 0) return 0;
    if (repeats_left_ > 0) {
        --repeats_left_;
        events[0] = repeated_;
        return 1;
    }
    present();
    for (;;) {
        // While the notice shows, the window is read again now and then, so
        // that an enlarged window gets the whole screen without a key.
        const DWORD wait = whole_layout_shown_ ? INFINITE : WINDOW_CHECK_MS;
        if (WaitForSingleObject(restore_.input, wait) == WAIT_TIMEOUT) {
            present();
            continue;
        }
        // The window as it is now that the record is there decides whether
        // the notice hides the screen from the key.
        present();
        // One record per read and a blocking one: no typed key is dropped but
        // under the notice, and no processor time is spent while the operator
        // thinks.
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!ReadConsoleInputW(restore_.input, &record, 1, &count)) return -1;
        if (count == 0 || record.EventType != KEY_EVENT) continue;
        // A key typed while the notice hides the screen types nothing: the
        // operator cannot see what it would do. The last wait takes it.
        if (!whole_layout_shown_ && !waiting_for_key()) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        events[0] = KeyEvent{key.wVirtualKeyCode, key.bKeyDown != 0,
                             latin1_character(key.uChar.UnicodeChar),
                             held_modifiers(key.dwControlKeyState)};
        if (key.bKeyDown && key.wRepeatCount > 1) {
            repeated_ = events[0];
            repeats_left_ = static_cast<WORD>(key.wRepeatCount - 1);
        }
        return 1;
    }
}

void WindowsConsole::flush_input() {
    repeats_left_ = 0;
    FlushConsoleInputBuffer(restore_.input);
}

void WindowsConsole::sleep_ms(int milliseconds) {
    present();
    Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace

std::unique_ptr<Console> open_console_on(Termination& termination, void* input, void* output,
                                         ConsoleRefusal* refusal) {
    auto console = std::make_unique<WindowsConsole>(termination, input, output);
    std::string why;
    if (console->open(why)) return console;
    DWORD mode = 0;
    if (refusal) *refusal = {why, GetConsoleMode(output, &mode) != 0};
    return nullptr;
}

std::unique_ptr<Console> open_terminal_console(Termination& termination, ConsoleRefusal* refusal) {
    return open_console_on(termination, GetStdHandle(STD_INPUT_HANDLE),
                           GetStdHandle(STD_OUTPUT_HANDLE), refusal);
}
