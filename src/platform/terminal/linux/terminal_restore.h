#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>

// What a termination writes and sets to give the terminal back. A signal
// handler reads it: fixed storage only, the length stored last.
struct TerminalRestore {
    int fd = -1;
    termios modes{};
    char reset[256] = {};
    std::atomic<size_t> reset_length{0};
    // Undoes what the tool pushed on a stack of the terminal (its keyboard
    // protocol flags), written once before `reset`, while the screen the
    // stack belongs to is still shown; 0 when nothing is pushed.
    char pop[16] = {};
    std::atomic<size_t> pop_length{0};
    // Gives the operator's title back: pops the title the tool pushed, written
    // once after `reset`; 0 when nothing is pushed (before the push, or after
    // a stop popped it).
    char title_pop[16] = {};
    std::atomic<size_t> title_pop_length{0};
};

// Writes the pop bytes, if any, without blocking, and forgets them, so that
// they are written once whoever comes first (the tool, a stop, a
// termination); true when it wrote them. Async-signal-safe.
bool write_pop(TerminalRestore& r);

// The same for the title pop bytes. Async-signal-safe.
bool write_title_pop(TerminalRestore& r);

// The cleanup on termination, with a TerminalRestore as context: writes the
// reset bytes without ever blocking (a terminal that stopped reading, or
// output stopped by flow control, loses them), drops unread input and restores
// the modes at once; the pop bytes go first, the title pop bytes last.
// Async-signal-safe.
void restore_terminal(void* context);
