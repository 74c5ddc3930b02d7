#include "platform/terminal/linux/terminal_modes.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Every mouse mode (X10, normal, button and any-event tracking, the UTF-8,
// SGR and urxvt coordinates) and focus reporting off: a program that ended
// without turning them off leaves them on, and their reports are no keys.
constexpr char REPORTS_OFF[] =
    "\033[?9l\033[?1000l\033[?1002l\033[?1003l\033[?1004l\033[?1005l\033[?1006l\033[?1015l";

// A title stack (XTWINOPS 22 and 23), which xterm, tmux and VTE keep and
// other terminals ignore: the operator's title comes back at the end.
constexpr char PUSH_TITLE[] = "\033[22;0t";
constexpr char POP_TITLE[] = "\033[23;0t";

void write_all(int fd, const char* text, size_t length) {
    ssize_t ignored = ::write(fd, text, length);
    (void)ignored;
}

// Atomic rather than volatile: the signal may come on any thread, and the
// console reads the flag on its own.
std::atomic<int> resize_pending_flag{0};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");
void on_resize(int) {
    resize_pending_flag.store(1);
}

// After SIGSTOP and SIGCONT the shell has put the terminal back to its own
// modes; the tool's are applied again and the screen drawn anew.
volatile sig_atomic_t continue_pending_flag = 0;
void on_continue(int) {
    continue_pending_flag = 1;
}

// A stop from the keyboard (SIGTSTP) pops the keyboard protocol's flags and
// the tool's title before the shell has the terminal, then stops as it did
// before: through curses' own handler, which gives the terminal its modes
// back, or at once.
std::atomic<TerminalRestore*> stopping_restore{nullptr};
struct sigaction stop_previous {};
void on_stop(int signal_number) {
    if (TerminalRestore* r = stopping_restore.load()) {
        write_pop(*r);
        write_title_pop(*r);
    }
    if (stop_previous.sa_handler != SIG_DFL && stop_previous.sa_handler != SIG_IGN) {
        stop_previous.sa_handler(signal_number);
        return;
    }
    struct sigaction stop {};
    struct sigaction mine {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &mine);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace

TerminalModes::~TerminalModes() {
    if (handlers_installed_) {
        sigaction(SIGWINCH, &resize_previous_, nullptr);
        sigaction(SIGCONT, &continue_previous_, nullptr);
    }
    if (stop_installed_) {
        sigaction(SIGTSTP, &stop_previous, nullptr);
        stopping_restore.store(nullptr);
    }
}

void TerminalModes::turn_off_flow_control() {
    termios modes{};
    tcgetattr(input_fd_, &modes);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    tcsetattr(input_fd_, TCSANOW, &modes);
}

void TerminalModes::take(const std::string& terminal_reset) {
    const std::string reset = terminal_reset + REPORTS_OFF;
    const size_t length = std::min(reset.size(), sizeof restore_.reset);
    std::memcpy(restore_.reset, reset.data(), length);
    restore_.reset_length.store(length);
    std::memcpy(restore_.title_pop, POP_TITLE, sizeof POP_TITLE - 1);
    push_title();
    write_all(output_fd_, REPORTS_OFF, sizeof REPORTS_OFF - 1);
}

void TerminalModes::install_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_resize;
    sigaction(SIGWINCH, &action, &resize_previous_);
    action.sa_handler = on_continue;
    sigaction(SIGCONT, &action, &continue_previous_);
    handlers_installed_ = true;
    // Where a stop from the keyboard is not ignored (by a shell without job control).
    struct sigaction stop {};
    if (sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler != SIG_IGN) {
        stop_previous = stop;
        stopping_restore.store(&restore_);
        action.sa_handler = on_stop;
        sigaction(SIGTSTP, &action, nullptr);
        stop_installed_ = true;
    }
}

void TerminalModes::set_title(const char* title) {
    title_ = title;
    write_title();
}

void TerminalModes::write_title() {
    const std::string osc = "\033]0;" + title_ + "\007";
    write_all(output_fd_, osc.data(), osc.size());
}

// The operator's title goes on the terminal's title stack, to come back at the end.
void TerminalModes::push_title() {
    write_all(output_fd_, PUSH_TITLE, sizeof PUSH_TITLE - 1);
    restore_.title_pop_length.store(sizeof POP_TITLE - 1);
}

void TerminalModes::keep_program_modes() {
    if (!program_modes_kept_) program_modes_kept_ = tcgetattr(input_fd_, &program_modes_) == 0;
}

bool TerminalModes::take_resize() {
    return resize_pending_flag.exchange(0) != 0;
}

bool TerminalModes::resize_pending() const {
    return resize_pending_flag.load() != 0;
}

bool TerminalModes::continue_pending() const {
    return continue_pending_flag != 0;
}

void TerminalModes::take_back(const std::string& keypad_on, const std::string& cursor_off) {
    continue_pending_flag = 0;
    // A stop from the keyboard popped the title: the shell's goes on the
    // stack, the tool's is set again.
    if (restore_.title_pop_length.load() == 0) {
        push_title();
        if (!title_.empty()) write_title();
    }
    if (program_modes_kept_) tcsetattr(input_fd_, TCSANOW, &program_modes_);
    // A program run meanwhile may have turned mouse reports on.
    const std::string modes = keypad_on + cursor_off + REPORTS_OFF;
    write_all(output_fd_, modes.data(), modes.size());
}

void TerminalModes::give_back() {
    write_all(output_fd_, REPORTS_OFF, sizeof REPORTS_OFF - 1);
    write_title_pop(restore_);
}
