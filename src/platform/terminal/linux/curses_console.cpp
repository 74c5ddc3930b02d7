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
#include "platform/terminal/linux/curses_console.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>

#include "platform/terminal/linux/terminal_console.h"
#include "platform/terminal/linux/terminfo_keys.h"
#include "platform/terminal/terminal_text.h"
#include "platform/text/messages.h"

namespace {

// A stream on a copy of `fd`, or null; the copy is closed when no stream can be made on it.
FILE* stream_on_copy(int fd, const char* mode) {
    const int copy = dup(fd);
    if (copy < 0) return nullptr;
    FILE* stream = fdopen(copy, mode);
    if (!stream) ::close(copy);
    return stream;
}

}  // namespace

bool system_size(int output_fd, int input_fd, winsize& size) {
    for (int fd : {output_fd, input_fd}) {
        if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) return true;
    }
    return false;
}

std::string capability(const char* name) {
    return terminfo_output(name);
}

bool CursesConsole::open(std::string& why) {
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
        resizeterm(std::max(layout_.rows, ScreenBuffer::HEIGHT),
                   std::max(layout_.columns, ScreenBuffer::WIDTH));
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

CursesConsole::~CursesConsole() {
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

void CursesConsole::set_title(const char* title) {
    modes_.set_title(title);
}

void CursesConsole::set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
    curs_set(visible ? 1 : 0);
}

std::unique_ptr<Console> open_terminal_console(Termination& termination, ScreenSize layout,
                                               ConsoleRefusal* refusal) {
    return open_terminal_console_on(termination, STDIN_FILENO, STDOUT_FILENO, layout, refusal);
}

std::unique_ptr<Console> open_terminal_console_on(Termination& termination, int input_fd,
                                                  int output_fd, ScreenSize layout,
                                                  ConsoleRefusal* refusal) {
    auto console = std::make_unique<CursesConsole>(termination, input_fd, output_fd, layout);
    std::string why;
    if (console->open(why)) return console;
    if (refusal) *refusal = {why, isatty(output_fd) != 0};
    return nullptr;
}
