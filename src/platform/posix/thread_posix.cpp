#include <signal.h>

#include <system_error>
#include <thread>

#include "platform/posix/signals.h"
#include "platform/thread.h"

bool Thread::start(std::function<void()> procedure) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The new thread inherits the signal mask: block the main thread's signals
    // while it is created.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    add_main_thread_signals(&blocked);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    bool started = true;
    try {
        std::thread([finished, procedure = std::move(procedure)] {
            procedure();
            finished->store(true, std::memory_order_release);
        }).detach();
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started) finished_ = std::move(finished);
    return started;
}
