/*
 * Runs a procedure on a detached std::thread that has the termination signals blocked. A shared
 * ThreadState, holding a mutex, a condition variable, a finished flag and an exit code, lets the
 * Thread handle poll, wait with a timeout, or read the code. The thread and the handle each hold
 * the state through a shared_ptr, so whichever ends last frees it.
 */
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "thread.h"

struct ThreadState {
    mutable std::mutex mutex;
    mutable std::condition_variable ended;
    bool finished = false;
    int exit_code = 0;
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
        // The lambda keeps its own reference to `state`, so the detached thread can still record
        // its end after every Thread handle is gone.
        std::thread([state, procedure = std::move(procedure)] {
            int code = procedure();
            std::lock_guard<std::mutex> lock(state->mutex);
            state->exit_code = code;
            state->finished = true;
            state->ended.notify_all();
        }).detach();
        thread = std::make_shared<Thread>(state);
    } catch (const std::system_error&) {
        thread = nullptr;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

bool Thread::finished() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->finished;
}

bool Thread::wait(int timeout_ms) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    // The predicate keeps spurious wakeups from ending the wait. The result is false only when the
    // timeout passes with the procedure still running.
    return state_->ended.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                  [&] { return state_->finished; });
}

int Thread::exit_code() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->exit_code;
}
