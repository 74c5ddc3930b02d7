// In-process named pipes: two threads of this process exchange bytes through a
// ring per direction, in shared memory, and block on wait_word only when a
// short spin has not seen the other end move.
//
// Layout. Each end owns one block that only its thread writes: the position of
// the bytes it has written, the ring those bytes sit in, and how far it has read
// the other end's ring. A writer that finds its ring empty puts the next bytes
// at the ring's start, so in a lock-step exchange one line, its position and the
// reader's progress travel between the two cores in one cache line each way.
//
// Sleeping. A position word holds a byte count times two; its low bit is set by
// a thread of the other end that is about to sleep on the word. Every change of
// a position is an exchange, so the thread that moves it sees that bit and
// wakes the sleeper; a sleeper that sets the bit after the move fails its
// compare-and-swap, or its wait_word finds the word changed, and looks again.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/named_pipe.h"
#include "platform/named_pipe_testing.h"
#include "platform/wait_word.h"

namespace {

constexpr size_t CACHE_LINE = 64;
// A ring's storage: a power of two, so that an index taken from positions
// counted modulo 2^31 stays right when they wrap.
constexpr uint32_t RING_SIZE = 256;
constexpr uint32_t INDEX_MASK = RING_SIZE - 1;
// The most bytes a direction holds.
constexpr uint32_t MAX_BUFFER = RING_SIZE - 1;
constexpr uint32_t SLEEPER = 1;
constexpr uint32_t POSITION_MASK = 0x7FFF'FFFF;

// A wait first spins this many rounds without reading a clock: long enough for
// the other end's part of a lock-step exchange.
constexpr int SPIN_ROUNDS = 256;
// Then it goes on spinning, reading the clock once per SPIN_ROUNDS rounds, for
// this long in all: sleeping and being woken costs far more than that on a
// virtual machine, and the other end may be writing out a file buffer or
// drawing a frame in the meantime.
constexpr auto SPIN_TIME = std::chrono::microseconds(200);

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

uint32_t position_of(uint32_t word) {
    return word >> 1;
}

uint32_t word_of(uint32_t position) {
    return position << 1;
}

// Bytes from position `from` to position `to`.
uint32_t distance(uint32_t from, uint32_t to) {
    return (to - from) & POSITION_MASK;
}

// What one end writes; the other end only reads it, but for the SLEEPER bits.
struct alignas(CACHE_LINE) EndBlock {
    // Bytes written into `ring` so far, as a position word.
    std::atomic<uint32_t> written{0};
    // A position whose byte sits at ring[0]; moved only while the ring is empty.
    std::atomic<uint32_t> base{0};
    // Bytes taken from the other end's ring so far, as a position word.
    std::atomic<uint32_t> taken{0};
    char ring[RING_SIZE];
};

// Spins until ready() holds; false when the spin ran out first.
template <typename Ready>
bool spin_until(Ready ready) {
    for (int i = 0; i < SPIN_ROUNDS; ++i) {
        if (ready()) return true;
        cpu_relax();
    }
    const auto start = std::chrono::steady_clock::now();
    do {
        for (int i = 0; i < SPIN_ROUNDS; ++i) {
            if (ready()) return true;
            cpu_relax();
        }
    } while (std::chrono::steady_clock::now() - start < SPIN_TIME);
    return ready();
}

// Waits until ready() holds. Whatever makes it hold either moves `word` with an
// exchange and wakes it when SLEEPER was set, or calls release_sleepers on it.
template <typename Ready>
void wait_until(std::atomic<uint32_t>& word, Ready ready) {
    if (spin_until(ready)) return;
    for (;;) {
        uint32_t seen = word.load(std::memory_order_relaxed);
        if (!(seen & SLEEPER)) {
            if (ready()) return;
            if (!word.compare_exchange_weak(seen, seen | SLEEPER, std::memory_order_acq_rel,
                                            std::memory_order_relaxed)) {
                continue;
            }
            seen |= SLEEPER;
        }
        // Looked at after the bit is set: a change from now on wakes this thread.
        if (ready()) break;
        wait_word(word, seen, -1);
    }
    // Take the bit back, unless the word has moved since, so that the next move
    // does not wake nobody.
    uint32_t with_bit = word.load(std::memory_order_relaxed);
    if (with_bit & SLEEPER) {
        word.compare_exchange_strong(with_bit, with_bit & ~SLEEPER, std::memory_order_relaxed);
    }
}

// Stores a new position and wakes the thread that sleeps on the word, if one does.
void move_position(std::atomic<uint32_t>& word, uint32_t position) {
    if (word.exchange(word_of(position), std::memory_order_acq_rel) & SLEEPER) wake_one(word);
}

// Wakes whoever sleeps on `word`, so that it looks again (an end has closed).
void release_sleepers(std::atomic<uint32_t>& word) {
    if (word.fetch_and(~SLEEPER, std::memory_order_acq_rel) & SLEEPER) wake_all(word);
}

}  // namespace

struct PipeState {
    EndBlock server_end;
    EndBlock client_end;
    // Read-mostly from here on: on its own cache line.
    alignas(CACHE_LINE) uint32_t to_client_capacity = MAX_BUFFER;
    uint32_t to_server_capacity = MAX_BUFFER;
    std::atomic<uint32_t> server_open{1};
    std::atomic<uint32_t> client_open{0};
    // 1 once a client has opened the pipe; the server's connect sleeps on it.
    std::atomic<uint32_t> connected{0};
    std::string name;
};

namespace {

std::mutex registry_mutex;
std::map<std::string, std::weak_ptr<PipeState>>& registry() {
    static std::map<std::string, std::weak_ptr<PipeState>> pipes;
    return pipes;
}

// One end's view of a pipe: what it writes and reads, and whether the other end is there.
struct EndView {
    EndBlock& mine;
    EndBlock& theirs;
    uint32_t out_capacity;
    const std::atomic<uint32_t>& peer_open;
};

EndView view_of(PipeState& s, bool server) {
    if (server) return {s.server_end, s.client_end, s.to_client_capacity, s.client_open};
    return {s.client_end, s.server_end, s.to_server_capacity, s.server_open};
}

bool is_open(const std::atomic<uint32_t>& flag) {
    return flag.load(std::memory_order_acquire) != 0;
}

// Copies n bytes into the ring from index `at` on, wrapping at its end.
void copy_in(char* ring, uint32_t at, const char* from, uint32_t n) {
    const uint32_t first = std::min(n, RING_SIZE - at);
    std::memcpy(ring + at, from, first);
    std::memcpy(ring, from + first, n - first);
}

// Copies n bytes out of the ring from index `at` on, wrapping at its end.
void copy_out(const char* ring, uint32_t at, char* to, uint32_t n) {
    const uint32_t first = std::min(n, RING_SIZE - at);
    std::memcpy(to, ring + at, first);
    std::memcpy(to + first, ring, n - first);
}

long pipe_write(const EndView& end, const char* data, size_t length) {
    std::atomic<uint32_t>& their_taken = end.theirs.taken;
    const uint32_t written = position_of(end.mine.written.load(std::memory_order_relaxed));
    uint32_t taken = position_of(their_taken.load(std::memory_order_acquire));
    size_t done = 0;
    while (done < length) {
        if (!is_open(end.peer_open)) return -1;
        const uint32_t head = written + static_cast<uint32_t>(done);
        uint32_t used = distance(taken, head);
        if (used == end.out_capacity) {
            wait_until(their_taken, [&] {
                taken = position_of(their_taken.load(std::memory_order_acquire));
                return distance(taken, head) < end.out_capacity || !is_open(end.peer_open);
            });
            continue;
        }
        // An empty ring starts again at its first byte: a short message then
        // sits in the cache line that also carries its position.
        if (used == 0) end.mine.base.store(head, std::memory_order_relaxed);
        const uint32_t base = end.mine.base.load(std::memory_order_relaxed);
        const uint32_t n =
            static_cast<uint32_t>(std::min<size_t>(end.out_capacity - used, length - done));
        copy_in(end.mine.ring, (head - base) & INDEX_MASK, data + done, n);
        move_position(end.mine.written, head + n);
        done += n;
    }
    return static_cast<long>(done);
}

long pipe_read(const EndView& end, char* buffer, size_t capacity) {
    std::atomic<uint32_t>& their_written = end.theirs.written;
    const uint32_t taken = position_of(end.mine.taken.load(std::memory_order_relaxed));
    uint32_t written = position_of(their_written.load(std::memory_order_acquire));
    if (written == taken) {
        wait_until(their_written, [&] {
            written = position_of(their_written.load(std::memory_order_acquire));
            return written != taken || !is_open(end.peer_open);
        });
        // The other end's last bytes come before its close: look once more.
        written = position_of(their_written.load(std::memory_order_acquire));
        if (written == taken) return -1;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(distance(taken, written), capacity));
    const uint32_t base = end.theirs.base.load(std::memory_order_relaxed);
    copy_out(end.theirs.ring, (taken - base) & INDEX_MASK, buffer, n);
    move_position(end.mine.taken, taken + n);
    return static_cast<long>(n);
}

// Wakes every thread that sleeps on the pipe, so that it sees an end closed.
void release_all(PipeState& s) {
    for (EndBlock* block : {&s.server_end, &s.client_end}) {
        release_sleepers(block->written);
        release_sleepers(block->taken);
    }
    wake_all(s.connected);
}

}  // namespace

PipeHandle::PipeHandle(std::shared_ptr<PipeState> state, bool server)
    : state_(std::move(state)), server_(server) {}

PipeHandle::~PipeHandle() {
    close();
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

void PipeHandle::disconnect() {
    if (!state_ || !server_) return;
    state_->server_open.store(0, std::memory_order_seq_cst);
    release_all(*state_);
}

void PipeHandle::close() {
    if (!state_) return;
    PipeState& s = *state_;
    if (server_) {
        s.server_open.store(0, std::memory_order_seq_cst);
        std::lock_guard<std::mutex> lock(registry_mutex);
        auto it = registry().find(s.name);
        if (it != registry().end() && it->second.lock() == state_) registry().erase(it);
    } else {
        s.client_open.store(0, std::memory_order_seq_cst);
    }
    release_all(s);
    state_.reset();
}

PipeHandle create_named_pipe(const char* name, size_t out_buffer_size, size_t in_buffer_size) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    auto& pipes = registry();
    auto it = pipes.find(name);
    if (it != pipes.end() && !it->second.expired()) return {};
    auto state = std::make_shared<PipeState>();
    state->name = name;
    state->to_client_capacity =
        static_cast<uint32_t>(std::clamp<size_t>(out_buffer_size, 1, MAX_BUFFER));
    state->to_server_capacity =
        static_cast<uint32_t>(std::clamp<size_t>(in_buffer_size, 1, MAX_BUFFER));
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
        if (!state || !is_open(state->server_open) || is_open(state->connected)) return {};
        state->client_open.store(1, std::memory_order_seq_cst);
        state->connected.store(1, std::memory_order_seq_cst);
    }
    wake_all(state->connected);
    return PipeHandle(state, false);
}

void set_pipe_positions(const char* name, uint32_t position) {
    std::shared_ptr<PipeState> state;
    {
        std::lock_guard<std::mutex> lock(registry_mutex);
        auto it = registry().find(name);
        if (it == registry().end()) return;
        state = it->second.lock();
    }
    if (!state) return;
    for (EndBlock* block : {&state->server_end, &state->client_end}) {
        block->written.store(word_of(position), std::memory_order_relaxed);
        block->base.store(position, std::memory_order_relaxed);
        block->taken.store(word_of(position), std::memory_order_relaxed);
    }
}
