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
};

// Writes the pop bytes, if any, without blocking, and forgets them, so that
// they are written once whoever comes first (the tool, a stop, a
// termination); true when it wrote them. Async-signal-safe.
bool write_pop(TerminalRestore& r);

// The cleanup on termination, with a TerminalRestore as context: writes the
// reset bytes without ever blocking (a terminal that stopped reading, or
// output stopped by flow control, loses them), drops unread input and restores
// the modes at once; the pop bytes go first. Async-signal-safe.
void restore_terminal(void* context);
