#pragma once

// While it lives, the calling thread holds every signal back, and a thread
// started meanwhile starts with them held back too: a test's helper thread
// then never takes a signal meant for the thread under test, as the tool's
// own threads never take those meant for its main thread.
#include <pthread.h>
#include <signal.h>

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved_;
};
