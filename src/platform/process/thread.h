#pragma once

#include <atomic>
#include <functional>
#include <memory>

// A thread that runs on its own: its end can be observed but is never waited for.
class Thread {
public:
    // Starts `procedure` on a new thread that termination requests and resizes
    // never reach (they go to the main thread). False when no thread can be created.
    bool start(std::function<void()> procedure);

    // True once the procedure has returned.
    bool finished() const { return finished_ && finished_->load(std::memory_order_acquire); }

private:
    // Shared with the thread, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> finished_;
};

// The system's part of Thread::start: runs `create`, which starts a thread, so
// that the new thread is never sent what belongs to the main thread
// (termination requests, resizes).
void start_apart_from_main_thread_events(const std::function<void()>& create);
