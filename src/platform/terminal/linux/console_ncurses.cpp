// The console on a Linux terminal through ncursesw.
//
// Windows code pages have no counterpart here: the screen texts are ISO 8859-1
// bytes, which are the first 256 Unicode code points, so each byte is drawn as
// the wide character of the same value in whatever encoding the terminal's
// locale uses, or as its plain likeness where that encoding lacks it (under
// the C locale, plain ASCII; the frame then uses the terminal's own line
// drawing, which curses chooses outside a UTF-8 locale). Window style (no
// resizing) has no counterpart either: a terminal's window belongs to its
// emulator, so resizes are followed instead.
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
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/linux/key_decoder.h"
#include "platform/terminal/linux/keyboard_protocol.h"
#include "platform/terminal/linux/plain_text.h"
#include "platform/terminal/linux/terminal_console.h"
#include "platform/terminal/linux/terminal_modes.h"
#include "platform/terminal/linux/terminal_restore.h"
#include "platform/terminal/linux/terminfo_keys.h"
#include "platform/text/messages.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_text.h"
#include "platform/process/termination.h"

namespace {

constexpr int64_t FRAME_INTERVAL_NS = 16'000'000;  // at most about 60 frames a second

// Only while waiting for the last key: how long the rest of a key's bytes may
// take after an ESC, a lone ESC being the Escape key. While the values are
// typed no pause ends a key, so that a sequence split by a slow link never
// types its bytes.
constexpr int ESCAPE_DELAY_MS = 25;

// How long the keys a terminal reported under the keyboard protocol may take
// to come in after it is popped: the terminal's reply that ends them comes at
// once from any terminal that answered the query.
constexpr int DRAIN_LIMIT_MS = 1000;

// The terminal's size as the system knows it, from either descriptor; false
// when it does not (a size of 0, as a serial line or some emulators report).
bool system_size(int output_fd, int input_fd, winsize& size) {
    for (int fd : {output_fd, input_fd}) {
        if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) return true;
    }
    return false;
}

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// A stream on a copy of `fd`, or null; the copy is closed when no stream can be made on it.
FILE* stream_on_copy(int fd, const char* mode) {
    const int copy = dup(fd);
    if (copy < 0) return nullptr;
    FILE* stream = fdopen(copy, mode);
    if (!stream) ::close(copy);
    return stream;
}

std::string capability(const char* name) {
    return terminfo_output(name);
}

class TerminalConsole final : public Console {
public:
    TerminalConsole(Termination& termination, int input_fd, int output_fd)
        : termination_(termination),
          input_fd_(input_fd),
          output_fd_(output_fd),
          modes_(input_fd, output_fd, restore_),
          keyboard_(output_fd, restore_) {}
    // False, with the cause in `why`, when the terminal cannot be used.
    bool open(std::string& why);
    ~TerminalConsole() override;

    void set_title(const char* title) override;
    void set_cursor_visible(bool visible) override;
    void flush_input() override;
    void sleep_ms(int milliseconds) override;

protected:
    int do_read_events(KeyEvent* events, int capacity) override;
    void screen_changed() override;

private:
    void present();
    void follow_resize();
    void take_back_terminal();
    void draw_row(int row, int width);
    void draw_size_notice();
    void choose_characters();
    cchar_t frame_character(int column, int row, short pair) const;
    enum class Input { TAKEN, TIMED_OUT, ENDED };
    Input pump_input(int timeout_ms);
    void take_input(const DecodedInput& input);
    int signal_of(const DecodedInput& input) const;
    void raise_from_key(int signal_number);
    void pop_keyboard_and_drain();
    void release_keys_down();
    bool notice_shown() const;
    void queue_event(const KeyEvent& event) { events_.push_back({event, notice_shown()}); }

    Termination& termination_;
    const int input_fd_;
    const int output_fd_;
    FILE* input_file_ = nullptr;  // what curses is given for the two descriptors
    FILE* output_file_ = nullptr;
    bool owns_files_ = false;
    TerminalRestore restore_;
    Termination::Registration restore_registration_;
    TerminalModes modes_;
    SCREEN* terminal_ = nullptr;
    KeyDecoder decoder_;
    // A key event decoded, and whether the size notice hid the screen as it came.
    struct QueuedEvent {
        KeyEvent event;
        bool under_notice = false;
    };
    std::deque<QueuedEvent> events_;
    bool cursor_visible_ = true;
    int64_t last_present_ns_ = 0;
    bool colors_ = false;
    wchar_t drawn_[256] = {};  // the character each ISO 8859-1 byte is drawn as
    // The system knows the terminal's size: otherwise no size notice, whose
    // size would be made up, until a resize tells it.
    bool size_known_ = true;

    KeyboardProtocol keyboard_;
    bool draining_ = false;  // the keys typed under the protocol are read and dropped
    // The keys pressed whose releases the terminal reports and has not reported
    // yet, by the protocol's numbers: each gets its release, one only.
    std::vector<DecodedInput> keys_down_;
};

bool TerminalConsole::open(std::string& why) {
    if (!isatty(output_fd_)) {
        why = message_text(tr("no terminal on standard output"));
        return false;
    }
    if (!isatty(input_fd_)) {
        why = message_text(tr("no terminal on standard input"));
        return false;
    }
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
        why = message_text(tr("TERM is not set"));
        return false;
    }
    // Repeated in the refusals below: escaped, as it may hold any bytes.
    const std::string term_name = escape_controls(term);
    why = message_text(tr("the terminal cannot be set up"));

    std::setlocale(LC_ALL, "");
    choose_characters();

    // The modes as they are before curses changes them, restored on termination.
    restore_.fd = output_fd_;
    if (tcgetattr(restore_.fd, &restore_.modes) != 0) return false;
    restore_registration_ = termination_.add(restore_terminal, &restore_);
    if (input_fd_ == STDIN_FILENO && output_fd_ == STDOUT_FILENO) {
        output_file_ = stdout;
        input_file_ = stdin;
    } else {
        output_file_ = stream_on_copy(output_fd_, "w");
        input_file_ = stream_on_copy(input_fd_, "r");
        owns_files_ = true;
        if (!output_file_ || !input_file_) return false;
    }
    if (!terminal_type_known(term, output_fd_)) {
        why = message_text(tr("the terminal type \"{1}\" is unknown"), {term_name});
        return false;
    }
    terminal_ = newterm(nullptr, output_file_, input_file_);
    if (!terminal_) return false;
    set_term(terminal_);
    if (terminfo_string("cup").empty()) {
        endwin();
        delscreen(terminal_);
        terminal_ = nullptr;
        why = message_text(tr("the terminal type \"{1}\" cannot move the cursor"), {term_name});
        return false;
    }
    // What a termination writes to undo the full-screen mode.
    modes_.take(capability("sgr0") + capability("cnorm") + capability("rmkx") +
                capability("rmcup"));

    // Curses takes a size of 0 for none and falls back to the terminal type's
    // (80 x 24): the layout is drawn whole instead, as nothing says it does not fit.
    winsize size{};
    size_known_ = system_size(output_fd_, input_fd_, size);
    if (size_known_) {
        resizeterm(size.ws_row, size.ws_col);
    } else {
        resizeterm(std::max(LAYOUT_ROWS, ScreenBuffer::HEIGHT),
                   std::max(LAYOUT_COLUMNS, ScreenBuffer::WIDTH));
    }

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
    modes_.turn_off_flow_control();
    def_prog_mode();
    keyboard_.query();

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

    modes_.install_handlers();

    erase();
    screen_.clear();
    return true;
}

TerminalConsole::~TerminalConsole() {
    if (terminal_) {
        present();
        pop_keyboard_and_drain();  // on the screen the flags were pushed on, before it is left
        endwin();
        delscreen(terminal_);
        modes_.give_back();
        // Keys typed during the run and not read are the tool's: the shell
        // must not read them as a command.
        tcflush(input_fd_, TCIFLUSH);
    }
    if (owns_files_) {
        if (output_file_) std::fclose(output_file_);
        if (input_file_) std::fclose(input_file_);
    }
}

void TerminalConsole::set_title(const char* title) {
    modes_.set_title(title);
}

void TerminalConsole::set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    curs_set(visible ? 1 : 0);
}

void TerminalConsole::screen_changed() {
    if (now_ns() - last_present_ns_ < FRAME_INTERVAL_NS) return;
    present();
    // Under the keyboard protocol Ctrl+C is a key report, not an interrupt:
    // while the tool draws and reads no keys (generating), the keys are looked
    // at once a frame, so that those that raise a signal do so at once.
    if (keyboard_.pushed()) pump_input(0);
}

void TerminalConsole::follow_resize() {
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

// Pops the keyboard flags and reads the input up to the terminal's reply that
// follows the pop, dropping its keys: a key report the terminal sent before
// it took the pop, a release above all, reaches neither the tool nor the
// shell in pieces. A key that raises a signal meanwhile is dropped too.
void TerminalConsole::pop_keyboard_and_drain() {
    if (!keyboard_.pop_and_mark()) return;
    const size_t events_before = events_.size();
    draining_ = true;
    const int64_t limit = now_ns() + int64_t{DRAIN_LIMIT_MS} * 1'000'000;
    while (!keyboard_.marked_end_seen()) {
        const int64_t left_ms = (limit - now_ns()) / 1'000'000;
        if (left_ms <= 0 || pump_input(static_cast<int>(left_ms)) == Input::ENDED) break;
    }
    // An unfinished key report is the terminal's too: its rest is dropped by the flush.
    decoder_.clear();
    draining_ = false;
    events_.resize(events_before);
}

// The keys still down get their releases: the terminal will report none of
// them, or they would come for presses that the console dropped.
void TerminalConsole::release_keys_down() {
    for (DecodedInput& key : keys_down_) queue_event({key.key, false, key.character});
    keys_down_.clear();
}

void TerminalConsole::take_back_terminal() {
    // A stop from the keyboard popped the keyboard flags: pushed again (a
    // SIGSTOP left them on); releases that went to the shell meanwhile are made up.
    if (keyboard_.push_again_after_stop()) release_keys_down();
    modes_.take_back(capability("smkx"), cursor_visible_ ? "" : capability("civis"));
    clearok(curscr, TRUE);
    screen_.mark_all_dirty();
}

void TerminalConsole::present() {
    if (modes_.continue_pending()) take_back_terminal();
    if (modes_.resize_pending()) follow_resize();
    const int width = std::min(COLS, ScreenBuffer::WIDTH);
    const int height = std::min(LINES, ScreenBuffer::HEIGHT);
    uint32_t dirty = screen_.take_dirty_rows();
    for (int row = 0; row < height; ++row) {
        if (dirty & (1u << row)) draw_row(row, width);
    }
    if (notice_shown()) draw_size_notice();
    refresh();
    modes_.keep_program_modes();
    keyboard_.push_when_answered();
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
        wchar_t text[2] = {drawn_[static_cast<unsigned char>(cell.ch)], 0};
        setcchar(&line[column], text, attributes, pair, nullptr);
    }
    mvadd_wchnstr(row, 0, line, width);
}

// Each byte as the locale's character set has it: itself, or its plain
// likeness; '?' for a control character.
void TerminalConsole::choose_characters() {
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
bool TerminalConsole::notice_shown() const {
    return size_known_ && (COLS < LAYOUT_COLUMNS || LINES < LAYOUT_ROWS);
}

void TerminalConsole::draw_size_notice() {
    std::wstring notice = size_notice(LAYOUT_COLUMNS, LAYOUT_ROWS, COLS, LINES);
    for (wchar_t& c : notice) {
        if (c >= 0 && c < 256) c = drawn_[c];
    }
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
    // The keys are taken at the size the terminal has as they come, when a
    // resize came with them.
    if (modes_.resize_pending()) follow_resize();
    char bytes[256];
    const ssize_t count = ::read(input_fd_, bytes, sizeof bytes);
    if (count == 0) return Input::ENDED;  // end of input: the terminal hung up
    if (count < 0) return errno == EINTR || errno == EAGAIN ? Input::TAKEN : Input::ENDED;
    std::vector<DecodedInput> inputs;
    decoder_.feed(bytes, static_cast<size_t>(count), inputs);
    for (const DecodedInput& input : inputs) {
        const int signal_number = signal_of(input);
        if (signal_number < 0) continue;  // the release of such a key: its press was not given
        if (signal_number > 0 && !draining_) {
            // As the terminal's own interrupt, quit and suspend characters do,
            // which also drop the input that follows them.
            raise_from_key(signal_number);
            decoder_.clear();
            break;
        }
        if (signal_number == 0) take_input(input);
    }
    return Input::TAKEN;
}

void TerminalConsole::take_input(const DecodedInput& input) {
    using Kind = DecodedInput::Kind;
    const auto same_key = [&input](const DecodedInput& k) { return k.code == input.code; };
    if (keyboard_.take_reply(input)) return;
    switch (input.kind) {
        case Kind::KEYBOARD_FLAGS:
        case Kind::DEVICE_ATTRIBUTES: return;
        case Kind::KEY:
            queue_event({input.key, true, input.character});
            queue_event({input.key, false, input.character});  // no release is reported
            return;
        case Kind::PRESS:
            queue_event({input.key, true, input.character});
            if (!keyboard_.releases_reported()) {
                queue_event({input.key, false, input.character});
            } else if (std::none_of(keys_down_.begin(), keys_down_.end(), same_key)) {
                keys_down_.push_back(input);  // a repeat adds nothing
            }
            return;
        case Kind::RELEASE: {
            // Only for a press given: a release whose press came before the
            // push, or was made up, or dropped, is no event.
            const auto down = std::find_if(keys_down_.begin(), keys_down_.end(), same_key);
            if (down == keys_down_.end()) return;
            queue_event({down->key, false, down->character});
            keys_down_.erase(down);
            return;
        }
    }
}

// The signal a key raises that, without the keyboard protocol, would send the
// terminal's interrupt, quit or suspend character, as the terminal would:
// Ctrl+C ends the run exactly as before. 0 for any other key; -1 for the
// release of such a key, which is no event.
int TerminalConsole::signal_of(const DecodedInput& input) const {
    if (input.control == 0) return 0;
    termios modes{};
    if (tcgetattr(input_fd_, &modes) != 0 || (modes.c_lflag & ISIG) == 0) return 0;
    int signal_number = 0;
    if (input.control == modes.c_cc[VINTR]) signal_number = SIGINT;
    if (input.control == modes.c_cc[VQUIT]) signal_number = SIGQUIT;
    if (input.control == modes.c_cc[VSUSP]) signal_number = SIGTSTP;
    if (signal_number != 0 && input.kind == DecodedInput::Kind::RELEASE) return -1;
    return signal_number;
}

// The shell gets the terminal once the signal is raised (a stop, the end): the
// keyboard flags are popped and what the terminal reported under them read first.
void TerminalConsole::raise_from_key(int signal_number) {
    pop_keyboard_and_drain();
    const pid_t group = tcgetpgrp(input_fd_);
    kill(group > 0 ? -group : 0, signal_number);
}

int TerminalConsole::do_read_events(KeyEvent* events, int capacity) {
    if (capacity <= 0) return 0;
    for (;;) {
        while (!events_.empty()) {
            const QueuedEvent queued = events_.front();
            events_.pop_front();
            // A key typed while the notice hid the screen types nothing: the
            // operator could not see what it would do. The last wait takes it.
            if (queued.under_notice && !waiting_for_key()) continue;
            // One event per read: the key's press, then its release.
            events[0] = queued.event;
            return 1;
        }
        present();
        const bool escape_delay = waiting_for_key() && decoder_.key_pending();
        const Input input = pump_input(escape_delay ? ESCAPE_DELAY_MS : -1);
        if (input == Input::ENDED) break;
        if (input == Input::TIMED_OUT && escape_delay) {
            // Escape alone, or a key whose other bytes are lost: a key press all the same.
            decoder_.clear();
            queue_event({vk::OTHER, true});
            queue_event({vk::OTHER, false});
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
    keys_down_.clear();  // their releases are dropped with their presses
}

// Under the keyboard protocol the keys are read meanwhile, so that those that
// raise a signal do so at once; the keys read are dropped by the next flush.
void TerminalConsole::sleep_ms(int milliseconds) {
    present();
    const int64_t end = now_ns() + int64_t{milliseconds} * 1'000'000;
    bool input_open = true;
    for (int64_t left = end - now_ns(); left > 0; left = end - now_ns()) {
        if (input_open && keyboard_.pushed()) {
            const int left_ms = static_cast<int>((left + 999'999) / 1'000'000);
            input_open = pump_input(left_ms) != Input::ENDED;
        } else {
            timespec pause{static_cast<time_t>(left / 1'000'000'000),
                           static_cast<long>(left % 1'000'000'000)};
            nanosleep(&pause, nullptr);
        }
        if (modes_.resize_pending() || modes_.continue_pending()) present();
    }
}

}  // namespace

std::unique_ptr<Console> open_terminal_console(Termination& termination, ConsoleRefusal* refusal) {
    return open_terminal_console_on(termination, STDIN_FILENO, STDOUT_FILENO, refusal);
}

std::unique_ptr<Console> open_terminal_console_on(Termination& termination, int input_fd,
                                                  int output_fd, ConsoleRefusal* refusal) {
    auto console = std::make_unique<TerminalConsole>(termination, input_fd, output_fd);
    std::string why;
    if (console->open(why)) return console;
    if (refusal) *refusal = {why, isatty(output_fd) != 0};
    return nullptr;
}
