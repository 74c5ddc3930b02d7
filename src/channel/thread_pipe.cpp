// The ends of a thread pipe: the rings and their waits are in pipe_ring.cpp and
// pipe_wait.h, the names in pipe_registry.cpp.
#include "channel/thread_pipe.h"

#include <chrono>

#include "channel/pipe_state.h"
#include "platform/process/wait_word.h"

PipeHandle::PipeHandle(std::shared_ptr<PipeState> state, bool server)
    : state_(std::move(state)), server_(server) {}

PipeHandle& PipeHandle::operator=(PipeHandle&& other) noexcept {
    if (this != &other) {
        close();
        state_ = std::move(other.state_);
        server_ = other.server_;
    }
    return *this;
}

bool PipeHandle::broken() const {
    if (!state_) return true;
    if (server_) return is_open(state_->connected) && !is_open(state_->client_open);
    return !is_open(state_->server_open);
}

long PipeHandle::write(const void* data, size_t length) {
    if (!state_) return -1;
    return pipe_write(view_of(*state_, server_), static_cast<const char*>(data), length);
}

long PipeHandle::read(void* buffer, size_t capacity) {
    if (!state_ || capacity == 0) return -1;
    return pipe_read(view_of(*state_, server_), static_cast<char*>(buffer), capacity);
}

bool PipeHandle::connect(int timeout_ms) {
    if (!state_ || !server_) return false;
    PipeState& s = *state_;
    // An idle wait: it sleeps at once, and reads the clock only when woken.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (is_open(s.connected)) return true;
        int left_ms = -1;
        if (timeout_ms >= 0) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero()) return false;
            // Rounded up, so that a wait never ends just before the deadline.
            left_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        wait_word(s.connected, 0, left_ms);
    }
}

void PipeHandle::close() {
    if (!state_) return;
    PipeState& s = *state_;
    if (server_) {
        s.server_open.store(0, std::memory_order_seq_cst);
        forget_pipe_name(state_);
    } else {
        s.client_open.store(0, std::memory_order_seq_cst);
    }
    wake_everyone(s);
    state_.reset();
}
