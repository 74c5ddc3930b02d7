#pragma once

#include <functional>
#include <memory>

struct ThreadState;

// A thread that runs on its own; its end can be observed but is never required.
class Thread {
public:
    // Starts `procedure` on a new thread that does not receive the termination
    // signals. Returns null when no thread can be created.
    static std::shared_ptr<Thread> start(std::function<int()> procedure);

    // True once the procedure has returned.
    bool finished() const;

    explicit Thread(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<ThreadState> state_;
};
