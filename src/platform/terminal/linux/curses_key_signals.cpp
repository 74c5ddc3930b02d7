// The keys that raise signals on the terminal console, Ctrl+C and Ctrl+Z
// above all, and the keyboard protocol given back before the shell gets the
// terminal.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal/linux/curses_console.h"

// Pops the keyboard flags and reads the input up to the terminal's reply that
// follows the pop, dropping its keys: a key report the terminal sent before
// it took the pop, a release above all, reaches neither the tool nor the
// shell in pieces. A key that raises a signal meanwhile is dropped too.
void CursesConsole::pop_keyboard_and_drain() {
    if (!keyboard_.pop_and_mark()) return;
    const size_t events_before = events_.size();
    draining_ = true;
    const int64_t limit = console_clock_ns() + int64_t{DRAIN_LIMIT_MS} * 1'000'000;
    while (!keyboard_.marked_end_seen()) {
        const int64_t left_ms = (limit - console_clock_ns()) / 1'000'000;
        if (left_ms <= 0 || pump_input(static_cast<int>(left_ms)) == Input::ENDED) break;
    }
    // An unfinished key report is the terminal's too: its rest is dropped by the flush.
    decoder_.clear();
    draining_ = false;
    events_.resize(events_before);
}

// The keys still down get their releases: the terminal will report none of
// them, or they would come for presses that the console dropped.
void CursesConsole::release_keys_down() {
    for (DecodedInput& key : keys_down_) queue_event({key.key, false, key.character});
    keys_down_.clear();
}

// The signal a key raises that, without the keyboard protocol, would send the
// terminal's interrupt, quit or suspend character, as the terminal would:
// Ctrl+C ends the run exactly as before. 0 for any other key; -1 for the
// release of such a key, which is no event.
int CursesConsole::signal_of(const DecodedInput& input) const {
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
void CursesConsole::raise_from_key(int signal_number) {
    pop_keyboard_and_drain();
    const pid_t group = tcgetpgrp(input_fd_);
    kill(group > 0 ? -group : 0, signal_number);
}
