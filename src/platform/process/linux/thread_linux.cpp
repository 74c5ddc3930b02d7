#include <signal.h>

#include "platform/process/linux/signals.h"
#include "platform/process/thread.h"

void start_apart_from_main_thread_events(const std::function<void()>& create) {
    // A new thread inherits the signal mask: block the main thread's signals
    // while it is created.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    add_main_thread_signals(&blocked);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    create();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
