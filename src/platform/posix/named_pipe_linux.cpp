// In-process named pipes on Linux: ring buffers shared by two threads, with
// waits that spin for a few microseconds and then sleep on a futex.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/named_pipe.h"

namespace {

constexpr size_t MAX_BUFFER = 255;
constexpr auto SPIN_TIME = std::chrono::microseconds(8);

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A futex word that a waiter sleeps on and a notifier bumps.
class WakeWord {
public:
    // Waits until ready() holds, or until timeout_ms passes (-1: no limit).
    // Returns ready()'s last value.
    template <typename Ready>
    bool wait_until(Ready ready, int timeout_ms = -1) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0;; ++i) {
            if (ready()) return true;
            cpu_relax();
            if ((i & 63) == 63 && std::chrono::steady_clock::now() - start > SPIN_TIME) break;
        }
        const auto deadline = start + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const uint32_t seen = signal_.load();
            if (ready()) return true;
            waiting_.store(1);
            if (ready()) {
                waiting_.store(0);
                return true;
            }
            timespec limit{};
            if (timeout_ms >= 0) {
                auto left = deadline - std::chrono::steady_clock::now();
                if (left <= std::chrono::nanoseconds(0)) {
                    waiting_.store(0);
                    return ready();
                }
                auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                limit.tv_sec = ns / 1000000000;
                limit.tv_nsec = ns % 1000000000;
            }
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&signal_), FUTEX_WAIT_PRIVATE, seen,
                    timeout_ms >= 0 ? &limit : nullptr, nullptr, 0);
            waiting_.store(0);
        }
    }

    // Wakes the waiter, if one sleeps.
    void notify() {
        if (waiting_.load()) wake();
    }

    void wake() {
        signal_.fetch_add(1);
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&signal_), FUTEX_WAKE_PRIVATE, 1, nullptr,
                nullptr, 0);
    }

private:
    std::atomic<uint32_t> signal_{0};
    std::atomic<uint32_t> waiting_{0};
};

// One direction of the pipe: a single-producer single-consumer byte ring.
struct Ring {
    size_t capacity = MAX_BUFFER;
    alignas(64) std::atomic<uint64_t> written{0};
    WakeWord reader;
    alignas(64) std::atomic<uint64_t> taken{0};
    WakeWord writer;
    char data[MAX_BUFFER];
};

}  // namespace

struct PipeState {
    std::string name;
    Ring to_client;
    Ring to_server;
    std::atomic<bool> client_open{false};
    std::atomic<bool> server_open{true};
    std::atomic<bool> client_ever_opened{false};
    WakeWord connected;
};

namespace {

std::mutex registry_mutex;
std::map<std::string, std::weak_ptr<PipeState>>& registry() {
    static std::map<std::string, std::weak_ptr<PipeState>> pipes;
    return pipes;
}

// Copies n bytes into the ring at stream position `at`, in at most two pieces.
void copy_in(Ring& ring, uint64_t at, const char* from, size_t n) {
    const size_t start = static_cast<size_t>(at % ring.capacity);
    const size_t first = std::min(n, ring.capacity - start);
    std::memcpy(ring.data + start, from, first);
    std::memcpy(ring.data, from + first, n - first);
}

// Copies n bytes out of the ring from stream position `at`, in at most two pieces.
void copy_out(const Ring& ring, uint64_t at, char* to, size_t n) {
    const size_t start = static_cast<size_t>(at % ring.capacity);
    const size_t first = std::min(n, ring.capacity - start);
    std::memcpy(to, ring.data + start, first);
    std::memcpy(to + first, ring.data, n - first);
}

long ring_write(Ring& ring, const std::atomic<bool>& peer_open, const char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        uint64_t head = ring.written.load(std::memory_order_relaxed);
        auto room = [&] { return ring.capacity - (head - ring.taken.load()); };
        if (!ring.writer.wait_until([&] { return room() > 0 || !peer_open.load(); })) continue;
        if (!peer_open.load()) return -1;
        size_t n = std::min(room(), length - done);
        copy_in(ring, head, data + done, n);
        ring.written.store(head + n);
        ring.reader.notify();
        done += n;
    }
    return static_cast<long>(done);
}

long ring_read(Ring& ring, const std::atomic<bool>& peer_open, char* buffer, size_t capacity) {
    uint64_t tail = ring.taken.load(std::memory_order_relaxed);
    auto available = [&] { return ring.written.load() - tail; };
    ring.reader.wait_until([&] { return available() > 0 || !peer_open.load(); });
    size_t n = std::min<uint64_t>(available(), capacity);
    if (n == 0) return -1;
    copy_out(ring, tail, buffer, n);
    ring.taken.store(tail + n);
    ring.writer.notify();
    return static_cast<long>(n);
}

void wake_all(PipeState& s) {
    s.to_client.reader.wake();
    s.to_client.writer.wake();
    s.to_server.reader.wake();
    s.to_server.writer.wake();
    s.connected.wake();
}

}  // namespace

PipeHandle::PipeHandle(std::shared_ptr<PipeState> state, bool server)
    : state_(std::move(state)), server_(server) {}

PipeHandle::~PipeHandle() {
    close();
}

bool PipeHandle::broken() const {
    if (!state_) return true;
    if (server_) return state_->client_ever_opened.load() && !state_->client_open.load();
    return !state_->server_open.load();
}

long PipeHandle::write(const void* data, size_t length) {
    if (!state_) return -1;
    PipeState& s = *state_;
    if (server_)
        return ring_write(s.to_client, s.client_open, static_cast<const char*>(data), length);
    return ring_write(s.to_server, s.server_open, static_cast<const char*>(data), length);
}

long PipeHandle::read(void* buffer, size_t capacity) {
    if (!state_ || capacity == 0) return -1;
    PipeState& s = *state_;
    if (server_) return ring_read(s.to_server, s.client_open, static_cast<char*>(buffer), capacity);
    return ring_read(s.to_client, s.server_open, static_cast<char*>(buffer), capacity);
}

bool PipeHandle::connect(int timeout_ms) {
    if (!state_ || !server_) return false;
    PipeState& s = *state_;
    return s.connected.wait_until([&] { return s.client_ever_opened.load(); }, timeout_ms);
}

void PipeHandle::disconnect() {
    if (!state_ || !server_) return;
    state_->server_open.store(false);
    wake_all(*state_);
}

void PipeHandle::close() {
    if (!state_) return;
    PipeState& s = *state_;
    if (server_) {
        s.server_open.store(false);
        std::lock_guard<std::mutex> lock(registry_mutex);
        auto it = registry().find(s.name);
        if (it != registry().end() && it->second.lock() == state_) registry().erase(it);
    } else {
        s.client_open.store(false);
    }
    wake_all(s);
    state_.reset();
}

PipeHandle create_named_pipe(const char* name, size_t out_buffer_size, size_t in_buffer_size) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    auto& pipes = registry();
    auto it = pipes.find(name);
    if (it != pipes.end() && !it->second.expired()) return {};
    auto state = std::make_shared<PipeState>();
    state->name = name;
    state->to_client.capacity = std::clamp<size_t>(out_buffer_size, 1, MAX_BUFFER);
    state->to_server.capacity = std::clamp<size_t>(in_buffer_size, 1, MAX_BUFFER);
    pipes[name] = state;
    return PipeHandle(state, true);
}

PipeHandle open_named_pipe(const char* name) {
    std::shared_ptr<PipeState> state;
    {
        // Under the lock, so that only one client gets in; the end is open before
        // the server can see the connection, or its first read would find the
        // client connected and already gone.
        std::lock_guard<std::mutex> lock(registry_mutex);
        auto it = registry().find(name);
        if (it == registry().end()) return {};
        state = it->second.lock();
        if (!state || !state->server_open.load() || state->client_ever_opened.load()) return {};
        state->client_open.store(true);
        state->client_ever_opened.store(true);
    }
    state->connected.wake();
    return PipeHandle(state, false);
}
