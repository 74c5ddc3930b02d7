/*
 * Starts a detached std::thread inside start_apart_from_main_thread_events, so that the thread
 * inherits a mask without the main thread's signals. It shares a flag with the thread, which sets
 * it once the procedure returns.
 */
#include "platform/process/thread.h"

#include <system_error>
#include <thread>

bool Thread::start(std::function<void()> procedure) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    bool started = true;
    start_apart_from_main_thread_events([&] {
        try {
            std::thread([finished, procedure = std::move(procedure)] {
                procedure();
                finished->store(true, std::memory_order_release);
            }).detach();
        } catch (const std::system_error&) {
            // std::thread throws system_error when no thread can be created; finished_ then stays
            // as it was.
            started = false;
        }
    });
    if (started) finished_ = std::move(finished);
    return started;
}
