#pragma once

#include <signal.h>

// The signals that end the run cleanly.
constexpr int TERMINATION_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Signals ignored while the tool runs, so that what raised them is reported as
// the failed write it is: a file too large, a closed terminal.
constexpr int IGNORED_SIGNALS[] = {SIGPIPE, SIGXFSZ};

// Adds the signals that only the main thread handles: the termination signals,
// the terminal's resize, and the continuation after a stop. Other threads
// block them, so they always reach the main thread.
inline void add_main_thread_signals(sigset_t* set) {
    for (int s : TERMINATION_SIGNALS) sigaddset(set, s);
    sigaddset(set, SIGWINCH);
    sigaddset(set, SIGCONT);
}
