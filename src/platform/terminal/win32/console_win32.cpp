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
#include "platform/terminal/win32/console_win32.h"

#include <algorithm>
#include <string>

#include "platform/terminal/win32/windows_console.h"
#include "platform/text/error_text.h"
#include "platform/text/messages.h"
#include "platform/text/win32/wide_text.h"

namespace {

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

}  // namespace

bool Win32Console::open(std::string& why) {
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

// A control event between the giving back and the clearing of the
// registration puts the console back once more, which does no harm.
Win32Console::~Win32Console() {
    if (screen_buffer_ != INVALID_HANDLE_VALUE) present();
    if (changed_) give_back(restore_);
    restore_registration_.clear();  // before the handles it uses are closed
    if (screen_buffer_ != INVALID_HANDLE_VALUE) CloseHandle(screen_buffer_);
    if (restore_.screen != INVALID_HANDLE_VALUE) CloseHandle(restore_.screen);
}

void Win32Console::set_title(const char* title) {
    SetConsoleTitleW(wide_from_latin1(title).c_str());
}

void Win32Console::set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    const CONSOLE_CURSOR_INFO cursor{visible ? cursor_size_ : 1, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(screen_buffer_, &cursor);
}

std::unique_ptr<Console> open_console_on(Termination& termination, void* input, void* output,
                                         ScreenSize layout, ConsoleRefusal* refusal) {
    auto console = std::make_unique<Win32Console>(termination, input, output, layout);
    std::string why;
    if (console->open(why)) return console;
    DWORD mode = 0;
    if (refusal) *refusal = {why, GetConsoleMode(output, &mode) != 0};
    return nullptr;
}

std::unique_ptr<Console> open_terminal_console(Termination& termination, ScreenSize layout,
                                               ConsoleRefusal* refusal) {
    return open_console_on(termination, GetStdHandle(STD_INPUT_HANDLE),
                           GetStdHandle(STD_OUTPUT_HANDLE), layout, refusal);
}
