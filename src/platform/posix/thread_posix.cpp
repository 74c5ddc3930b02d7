#include <signal.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/thread.h"

struct ThreadState {
    std::atomic<bool> finished{false};
};

std::shared_ptr<Thread> Thread::start(std::function<int()> procedure) {
    auto state = std::make_shared<ThreadState>();
    // The new thread inherits the signal mask: block the signals that the main
    // thread handles, so that they always reach the main thread.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&blocked, s);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    std::shared_ptr<Thread> thread;
    try {
        std::thread([state, procedure = std::move(procedure)] {
            procedure();
            state->finished.store(true);
        }).detach();
        thread = std::make_shared<Thread>(state);
    } catch (const std::system_error&) {
        thread = nullptr;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

bool Thread::finished() const {
    return state_->finished.load();
}
