#pragma once

#include <signal.h>

// The signals that end the run cleanly.
constexpr int TERMINATION_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Adds the signals that only the main thread handles: the termination signals
// and the terminal's resize. Other threads block them, so they always reach
// the main thread.
inline void add_main_thread_signals(sigset_t* set) {
    for (int s : TERMINATION_SIGNALS) sigaddset(set, s);
    sigaddset(set, SIGWINCH);
}
