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
};

// The cleanup on termination, with a TerminalRestore as context: writes the
// reset bytes without ever blocking (a terminal that stopped reading, or
// output stopped by flow control, loses them), drops unread input and restores
// the modes at once. Async-signal-safe.
void restore_terminal(void* context);
