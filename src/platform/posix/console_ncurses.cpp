// The console on a Linux terminal through ncursesw.
//
// Windows code pages have no counterpart here: the screen texts are ISO 8859-1
// bytes, which are the first 256 Unicode code points, so each byte is drawn as
// the wide character of the same value in whatever encoding the terminal's
// locale uses. Window style (no resizing) has no counterpart either: a
// terminal's window belongs to its emulator, so resizes are followed instead.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/size_notice.h"
#include "platform/posix/terminal_console.h"
#include "platform/posix/terminal_restore.h"
#include "platform/posix/terminfo_keys.h"
#include "platform/termination.h"

namespace {

constexpr int LAYOUT_COLUMNS = 119;
constexpr int LAYOUT_ROWS = 22;
constexpr long FRAME_INTERVAL_NS = 16'000'000;  // at most about 60 frames a second

// Only while waiting for the last key: how long the rest of a key's bytes may
// take after an ESC, a lone ESC being the Escape key. While the values are
// typed no pause ends a key, so that a sequence split by a slow link never
// types its bytes.
constexpr int ESCAPE_DELAY_MS = 25;

// Every mouse mode (X10, normal, button and any-event tracking, the UTF-8,
// SGR and urxvt coordinates) and focus reporting off: a program that ended
// without turning them off leaves them on, and their reports are no keys.
constexpr char REPORTS_OFF[] =
    "\033[?9l\033[?1000l\033[?1002l\033[?1003l\033[?1004l\033[?1005l\033[?1006l\033[?1015l";

// A title stack (XTWINOPS 22 and 23), which xterm, tmux and VTE keep and
// other terminals ignore: the operator's title comes back at the end.
constexpr char PUSH_TITLE[] = "\033[22;0t";
constexpr char POP_TITLE[] = "\033[23;0t";

volatile sig_atomic_t resize_pending = 0;
void on_resize(int) {
    resize_pending = 1;
}

// After SIGSTOP and SIGCONT the shell has put the terminal back to its own
// modes; the tool's are applied again and the screen drawn anew.
volatile sig_atomic_t continued_pending = 0;
void on_continue(int) {
    continued_pending = 1;
}

void write_all(int fd, const char* text, size_t length) {
    ssize_t ignored = ::write(fd, text, length);
    (void)ignored;
}

long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

// tigetstr answers (char*)-1 for a name that is not a string capability.
bool valid_capability(const char* s) {
    return s != nullptr && s != reinterpret_cast<char*>(-1);  // NOLINT(performance-no-int-to-ptr)
}

std::string capability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    return valid_capability(s) ? s : "";
}

class TerminalConsole final : public Console {
public:
    TerminalConsole(Termination& termination, int input_fd, int output_fd)
        : termination_(termination), input_fd_(input_fd), output_fd_(output_fd) {}
    bool open();
    ~TerminalConsole() override;

    void set_title(const char* title) override;
    void set_cursor_visible(bool visible) override;
    void flush_input() override;
    void sleep_ms(int milliseconds) override;
    void wait_for_key() override;

protected:
    int do_read_events(KeyEvent* events, int capacity) override;
    void screen_changed() override;

private:
    void present();
    void follow_resize();
    void take_back_terminal();
    void draw_row(int row, int width);
    void draw_size_notice();
    cchar_t frame_character(int column, int row, short pair) const;
    enum class Input { TAKEN, TIMED_OUT, ENDED };
    Input pump_input(int timeout_ms);

    Termination& termination_;
    const int input_fd_;
    const int output_fd_;
    FILE* input_file_ = nullptr;  // what curses is given for the two descriptors
    FILE* output_file_ = nullptr;
    bool owns_files_ = false;
    TerminalRestore restore_;
    Termination::Registration restore_registration_;
    SCREEN* terminal_ = nullptr;
    KeyDecoder decoder_;
    std::deque<KeyEvent> events_;
    termios program_modes_{};  // as the first drawing left them: curses sets some lazily
    bool program_modes_saved_ = false;
    bool cursor_visible_ = true;
    long last_present_ns_ = 0;
    bool colors_ = false;
    bool waiting_for_key_ = false;  // in wait_for_key: a key whose bytes stop coming ends it
};

bool TerminalConsole::open() {
    if (!isatty(input_fd_) || !isatty(output_fd_)) return false;
    const char* term = std::getenv("TERM");
    if (!term || !*term) return false;

    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
        const char* ctype = std::setlocale(LC_CTYPE, nullptr);
        if (ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0)) {
            std::setlocale(LC_CTYPE, "C.UTF-8");
        }
    }

    // The modes as they are before curses changes them, restored on termination.
    restore_.fd = output_fd_;
    if (tcgetattr(restore_.fd, &restore_.modes) != 0) return false;
    restore_registration_ = termination_.add(restore_terminal, &restore_);
    if (input_fd_ == STDIN_FILENO && output_fd_ == STDOUT_FILENO) {
        output_file_ = stdout;
        input_file_ = stdin;
    } else {
        output_file_ = fdopen(dup(output_fd_), "w");
        input_file_ = fdopen(dup(input_fd_), "r");
        owns_files_ = true;
        if (!output_file_ || !input_file_) return false;
    }
    terminal_ = newterm(nullptr, output_file_, input_file_);
    if (!terminal_) return false;
    set_term(terminal_);
    if (!valid_capability(tigetstr(const_cast<char*>("cup")))) {
        endwin();
        delscreen(terminal_);
        terminal_ = nullptr;
        return false;
    }
    // What a termination writes to undo the full-screen mode.
    const std::string reset = capability("sgr0") + capability("cnorm") + capability("rmkx") +
                              capability("rmcup") + REPORTS_OFF + POP_TITLE;
    const size_t length = std::min(reset.size(), sizeof restore_.reset);
    std::memcpy(restore_.reset, reset.data(), length);
    restore_.reset_length.store(length);

    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Keypad transmit mode, so that keypad keys send sequences of their own.
    // The input bytes are read and decoded here, not by curses, which must not
    // look at them either.
    keypad(stdscr, TRUE);
    typeahead(-1);
    decoder_ = KeyDecoder(terminfo_key_strings());
    // No flow control while the tool owns the terminal: Ctrl+S would stop its
    // output and, with it, the whole run. Curses keeps these as its program modes.
    termios modes{};
    tcgetattr(input_fd_, &modes);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(input_fd_, TCSANOW, &modes);
    def_prog_mode();
    write_all(output_fd_, PUSH_TITLE, sizeof PUSH_TITLE - 1);
    write_all(output_fd_, REPORTS_OFF, sizeof REPORTS_OFF - 1);

    if (has_colors()) {
        start_color();
        colors_ = true;
        // One pair per console foreground colour, on black. Curses numbers its
        // colours with red 1, green 2, blue 4; the console's bits are the reverse.
        for (short bits = 0; bits <= FOREGROUND_COLOR_BITS; ++bits) {
            short color = static_cast<short>(((bits & FOREGROUND_RED_BIT) ? COLOR_RED : 0) |
                                             ((bits & FOREGROUND_GREEN_BIT) ? COLOR_GREEN : 0) |
                                             ((bits & FOREGROUND_BLUE_BIT) ? COLOR_BLUE : 0));
            init_pair(static_cast<short>(bits + 1), color, COLOR_BLACK);
        }
        bkgdset(COLOR_PAIR(TEXT_ATTRIBUTE + 1));
    }

    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_resize;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = on_continue;
    sigaction(SIGCONT, &action, nullptr);

    erase();
    screen_.clear();
    return true;
}

TerminalConsole::~TerminalConsole() {
    if (terminal_) {
        present();
        endwin();
        delscreen(terminal_);
        write_all(output_fd_, REPORTS_OFF, sizeof REPORTS_OFF - 1);
        write_all(output_fd_, POP_TITLE, sizeof POP_TITLE - 1);
    }
    if (owns_files_) {
        if (output_file_) std::fclose(output_file_);
        if (input_file_) std::fclose(input_file_);
    }
}

void TerminalConsole::set_title(const char* title) {
    const std::string osc = std::string("\033]0;") + title + "\007";
    write_all(output_fd_, osc.data(), osc.size());
}

void TerminalConsole::set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    curs_set(visible ? 1 : 0);
}

void TerminalConsole::screen_changed() {
    if (now_ns() - last_present_ns_ >= FRAME_INTERVAL_NS) present();
}

void TerminalConsole::follow_resize() {
    resize_pending = 0;
    winsize size{};
    if (ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    erase();
    clearok(curscr, TRUE);
    screen_.mark_all_dirty();
}

void TerminalConsole::take_back_terminal() {
    continued_pending = 0;
    if (program_modes_saved_) tcsetattr(input_fd_, TCSANOW, &program_modes_);
    // A program run meanwhile may have turned mouse reports on.
    const std::string modes =
        capability("smkx") + (cursor_visible_ ? "" : capability("civis")) + REPORTS_OFF;
    write_all(output_fd_, modes.data(), modes.size());
    clearok(curscr, TRUE);
    screen_.mark_all_dirty();
}

void TerminalConsole::present() {
    if (continued_pending) take_back_terminal();
    if (resize_pending) follow_resize();
    const int width = std::min(COLS, ScreenBuffer::WIDTH);
    const int height = std::min(LINES, ScreenBuffer::HEIGHT);
    uint32_t dirty = screen_.take_dirty_rows();
    for (int row = 0; row < height; ++row) {
        if (dirty & (1u << row)) draw_row(row, width);
    }
    if (COLS < LAYOUT_COLUMNS || LINES < LAYOUT_ROWS) draw_size_notice();
    refresh();
    if (!program_modes_saved_) program_modes_saved_ = tcgetattr(input_fd_, &program_modes_) == 0;
    last_present_ns_ = now_ns();
}

// The grid-line bits draw lines on cell edges, which a terminal cannot: each
// framed cell is drawn as the line-drawing character of its edges instead.
cchar_t TerminalConsole::frame_character(int column, int row, short pair) const {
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

void TerminalConsole::draw_row(int row, int width) {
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
        wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
        if (cell.ch < 0x20 || (cell.ch >= 0x7F && cell.ch < 0xA0)) text[0] = L'?';
        setcchar(&line[column], text, attributes, pair, nullptr);
    }
    mvadd_wchnstr(row, 0, line, width);
}

void TerminalConsole::draw_size_notice() {
    const std::wstring notice = size_notice(LAYOUT_COLUMNS, LAYOUT_ROWS, COLS, LINES);
    attr_set(A_REVERSE, colors_ ? TEXT_ATTRIBUTE + 1 : 0, nullptr);
    mvaddnwstr(LINES - 1, 0, notice.c_str(), COLS);
    clrtoeol();
    attr_set(A_NORMAL, colors_ ? TEXT_ATTRIBUTE + 1 : 0, nullptr);
}

// Waits up to `timeout_ms` (-1: without end) for input bytes and decodes them
// into key events.
TerminalConsole::Input TerminalConsole::pump_input(int timeout_ms) {
    pollfd input{input_fd_, POLLIN, 0};
    const int ready = poll(&input, 1, timeout_ms);
    if (ready == 0) return Input::TIMED_OUT;
    if (ready < 0) return Input::TAKEN;  // a signal: a resize is drawn at the next turn
    if (input.revents & (POLLERR | POLLNVAL)) return Input::ENDED;
    char bytes[256];
    const ssize_t count = ::read(input_fd_, bytes, sizeof bytes);
    if (count == 0) return Input::ENDED;  // end of input: the terminal hung up
    if (count < 0) return errno == EINTR || errno == EAGAIN ? Input::TAKEN : Input::ENDED;
    std::vector<uint16_t> keys;
    decoder_.feed(bytes, static_cast<size_t>(count), keys);
    for (uint16_t key : keys) {
        events_.push_back({key, true});
        events_.push_back({key, false});  // a terminal reports no releases
    }
    return Input::TAKEN;
}

int TerminalConsole::do_read_events(KeyEvent* events, int capacity) {
    if (capacity <= 0) return 0;
    for (;;) {
        if (!events_.empty()) {
            // One event per read: the key's press, then its release.
            events[0] = events_.front();
            events_.pop_front();
            return 1;
        }
        present();
        const bool escape_delay = waiting_for_key_ && decoder_.key_pending();
        const Input input = pump_input(escape_delay ? ESCAPE_DELAY_MS : -1);
        if (input == Input::ENDED) break;
        if (input == Input::TIMED_OUT && escape_delay) {
            // Escape alone, or a key whose other bytes are lost: a key press all the same.
            decoder_.clear();
            events_.push_back({vk::OTHER, true});
            events_.push_back({vk::OTHER, false});
        }
    }
    return -1;
}

// The bytes already there are read through the decoder and their keys dropped,
// rather than discarded unread: a terminal reply or a sequence that is still
// coming is then still known as one, and its rest types nothing.
void TerminalConsole::flush_input() {
    while (pump_input(0) == Input::TAKEN) {
    }
    events_.clear();
}

void TerminalConsole::sleep_ms(int milliseconds) {
    present();
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
    while (nanosleep(&left, &left) != 0) {
        if (resize_pending || continued_pending) present();
    }
}

void TerminalConsole::wait_for_key() {
    waiting_for_key_ = true;
    KeyEvent event;
    for (;;) {
        int n = read_events(&event, 1);
        if (n < 0 || (n > 0 && event.key_down)) break;
    }
    waiting_for_key_ = false;
}

}  // namespace

std::unique_ptr<Console> open_terminal_console(Termination& termination) {
    return open_terminal_console_on(termination, STDIN_FILENO, STDOUT_FILENO);
}

std::unique_ptr<Console> open_terminal_console_on(Termination& termination, int input_fd,
                                                  int output_fd) {
    auto console = std::make_unique<TerminalConsole>(termination, input_fd, output_fd);
    if (!console->open()) return nullptr;
    return console;
}
