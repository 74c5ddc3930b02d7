#pragma once

#include <signal.h>

// Every signal that a handler can catch and whose default action ends the
// process (signal(7): "Term" and "Core"), but for those in IGNORED_SIGNALS:
// each ends the run cleanly, with 128 + its number. The real-time signals,
// whose numbers are known only at run time, end it too (for_each_termination_signal).
constexpr int TERMINATION_SIGNALS[] = {SIGHUP,    SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,
                                       SIGABRT,   SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
                                       SIGUSR2,   SIGALRM,   SIGTERM,
#ifdef SIGSTKFLT
                                       SIGSTKFLT,
#endif
                                       SIGXCPU,   SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
                                       SIGPWR,
#endif
                                       SIGSYS};

// Signals ignored while the tool runs, so that what raised them is reported as
// the failed write it is: a file too large, a closed terminal.
constexpr int IGNORED_SIGNALS[] = {SIGPIPE, SIGXFSZ};

// Calls `f(signal_number)` for every signal that ends the run: those listed
// above, then the real-time ones.
template <typename F>
void for_each_termination_signal(F f) {
    for (int s : TERMINATION_SIGNALS) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

// A fault of the running code (a bad instruction or address, abort) is
// signalled to the thread that ran it, which must not block it: blocked, it
// would end the process with no cleanup.
inline bool is_fault_signal(int s) {
    return s == SIGILL || s == SIGTRAP || s == SIGABRT || s == SIGBUS || s == SIGFPE ||
           s == SIGSEGV || s == SIGSYS;
}

// Adds the signals that only the main thread handles: the termination signals
// sent from outside, the terminal's resize, and the continuation after a stop.
// Other threads block them, so they always reach the main thread.
inline void add_main_thread_signals(sigset_t* set) {
    for_each_termination_signal([set](int s) {
        if (!is_fault_signal(s)) sigaddset(set, s);
    });
    sigaddset(set, SIGWINCH);
    sigaddset(set, SIGCONT);
}
