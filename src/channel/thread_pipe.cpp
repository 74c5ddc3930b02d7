// Two threads of this process exchange bytes through a ring per direction, in shared memory, and
// block on wait_word only when a spin has not seen the other end move.
//
// Layout. Each end owns one block that only its thread writes: how far it has
// written into its ring, the ring itself, and how far it has read the other
// end's ring. A writer that finds its ring empty puts the next bytes at the
// ring's start, so in a lock-step exchange a short message and its position
// travel between the two cores in one cache line, and the reader's progress
// comes back with the reply.
//
// Sleeping. A sleeper raises its flag, then looks at the positions once more
// before it sleeps; a mover stores its position, then looks at the flag. At
// least one side must see the other, or a move is missed while its reader
// sleeps. Where the system has a process-wide barrier, the sleeper runs it
// between its flag and its look, and a mover needs only a compiler barrier
// between its store and its look: the cost is all on the side that is about to
// sleep anyway. Elsewhere both sides use sequentially consistent operations.
// (The positions are read sequentially consistent everywhere: that costs
// nothing more than acquire on x86-64 and ARMv8.)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "channel/thread_pipe.h"
#include "platform/process/process_barrier.h"
#include "platform/process/processor.h"
#include "platform/process/wait_word.h"

namespace {

constexpr size_t CACHE_LINE = 64;
// A ring's storage: a power of two, so that an index is a position's low bits.
constexpr uint32_t RING_SIZE = 256;
constexpr uint32_t INDEX_MASK = RING_SIZE - 1;
// The most bytes a direction holds.
constexpr uint32_t MAX_BUFFER = RING_SIZE - 1;

// A wait first spins with pauses for about this long: the other end's part of
// a lock-step exchange, when it runs on another core.
constexpr auto PAUSE_TIME = std::chrono::nanoseconds(1200);
// Then it spins for up to this long in all, giving its core away between looks,
// in case the other end waits for that very core. The other end may be writing
// out a file buffer or drawing a frame in the meantime, or have lost its core
// to another program for a scheduler slice (a few milliseconds). A waiter that
// slept through that would leave its own core idle, and the system would then
// move threads around, often onto one core for both ends; sleeping and being
// woken also costs far more than a round trip. The spin stays bounded: a longer
// wait sleeps.
constexpr auto SPIN_TIME = std::chrono::milliseconds(8);
constexpr int PAUSES_PER_LOOK = 8;
constexpr int LOOKS_PER_CLOCK_READ = 16;

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// What one end writes; the other end only reads it.
struct alignas(CACHE_LINE) EndBlock {
    // Bytes written into `ring` so far (64 bits: they never wrap).
    std::atomic<uint64_t> written{0};
    // A position whose byte sits at ring[0]; moved only while the ring is empty.
    std::atomic<uint64_t> base{0};
    // Bytes taken from the other end's ring so far.
    std::atomic<uint64_t> taken{0};
    char ring[RING_SIZE];
    // The processor this end's thread was on when it last began to wait,
    // stored when it changes.
    std::atomic<int> processor{-1};
};

// A thread of one end that sleeps until the other end moves a position.
struct Sleeper {
    // 1 while the thread sleeps or is about to; set by that thread.
    std::atomic<uint32_t> sleeping{0};
    // What the thread sleeps on; bumped by whoever wakes it.
    std::atomic<uint32_t> wake{0};
};

// The sleepers of one end: its reader waits for bytes, its writer for room.
struct EndSleepers {
    Sleeper reader;
    Sleeper writer;
};

// How one end's waits went; counted only off the path that does not wait long,
// on a line of its own so that counting moves nothing the other end reads.
struct alignas(CACHE_LINE) WaitTally {
    std::atomic<uint64_t> long_spins{0};
    std::atomic<uint64_t> sleeps{0};
};

void count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

// How many pauses last about PAUSE_TIME, measured once: a pause takes from a
// few to some forty nanoseconds, depending on the processor.
int pause_rounds() {
    static const int rounds = [] {
        constexpr int SAMPLE = 1000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < SAMPLE; ++i) cpu_relax();
        const auto each = (std::chrono::steady_clock::now() - start) / SAMPLE;
        return static_cast<int>(
            std::clamp<int64_t>(PAUSE_TIME / std::max(each, decltype(each){1}), 16, 4096));
    }();
    return rounds;
}

// Notes in `mine` the processor the calling thread runs on, and returns it.
int note_processor(EndBlock& mine) {
    const int here = current_processor();
    // Stored only when it changes: the other end reads this block's lines.
    if (mine.processor.load(std::memory_order_relaxed) != here) {
        mine.processor.store(here, std::memory_order_relaxed);
    }
    return here;
}

// Spins until ready() holds; false when the spin ran out first. After the
// pauses, it gives its processor away between looks only while the other end's
// thread last waited on that same processor: it then cannot run before this one
// steps aside. Otherwise yielding would only add a system call to every look,
// or hand the processor to some other program for a whole time slice. The
// processor is noted as each wait begins, so that the other end's choice goes
// by where this thread is now, not where it was at its last long wait: noted
// only after the pauses, the scripted run under wine (whose processor number
// costs some 150 ns) took a fifth longer.
// The clock is read only after the pauses, once per LOOKS_PER_CLOCK_READ
// looks, and the processor again after each yield, which may move the thread.
template <typename Ready>
bool spin_until(EndBlock& mine, const EndBlock& theirs, WaitTally& tally, Ready ready) {
    int here = note_processor(mine);
    for (int i = pause_rounds(); i > 0; --i) {
        if (ready()) return true;
        cpu_relax();
    }
    count(tally.long_spins);
    const auto start = std::chrono::steady_clock::now();
    do {
        for (int i = 0; i < LOOKS_PER_CLOCK_READ; ++i) {
            for (int j = 0; j < PAUSES_PER_LOOK; ++j) {
                if (ready()) return true;
                cpu_relax();
            }
            if (theirs.processor.load(std::memory_order_relaxed) == here) {
                std::this_thread::yield();
                here = note_processor(mine);
            }
        }
    } while (std::chrono::steady_clock::now() - start < SPIN_TIME);
    return ready();
}

// Whether this process has the barrier that frees movers from fencing (see
// Sleeping above); asked once, before the first pipe is made.
bool fence_free_movers() {
    static const bool ready = process_barrier_ready();
    return ready;
}

// Waits until ready() holds; the other end wakes `me` after each move it makes.
template <typename Ready>
void wait_until(EndBlock& mine, const EndBlock& theirs, Sleeper& me, WaitTally& tally,
                bool fence_free, Ready ready) {
    if (spin_until(mine, theirs, tally, ready)) return;
    count(tally.sleeps);
    me.sleeping.store(1, std::memory_order_seq_cst);
    // Should the barrier fail, a move may go unseen: the sleep is then cut
    // into short ones that look again.
    const int sleep_ms = !fence_free || process_barrier() ? -1 : 1;
    for (;;) {
        const uint32_t seen = me.wake.load(std::memory_order_acquire);
        if (ready()) break;
        wait_word(me.wake, seen, sleep_ms);
    }
    me.sleeping.store(0, std::memory_order_relaxed);
}

// Stores a position, then wakes `other` if it sleeps: either this look sees its
// flag, or its own look sees the store (see Sleeping above).
void move_position(std::atomic<uint64_t>& position, uint64_t value, Sleeper& other,
                   bool fence_free) {
    if (fence_free) {
        position.store(value, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // keeps the store before the look
    } else {
        position.store(value, std::memory_order_seq_cst);
    }
    if (other.sleeping.load(std::memory_order_seq_cst) == 0) return;
    other.wake.fetch_add(1, std::memory_order_release);
    wake_all(other.wake);
}

// Wakes `other` whatever it waits for, so that it sees an end closed.
void wake_for_close(Sleeper& other) {
    other.wake.fetch_add(1, std::memory_order_release);
    wake_all(other.wake);
}

}  // namespace

struct PipeState {
    EndBlock server_end;
    EndBlock client_end;
    // Read-mostly from here on, on a line that stays in both caches.
    alignas(CACHE_LINE) EndSleepers server_sleepers;
    EndSleepers client_sleepers;
    WaitTally server_tally;
    WaitTally client_tally;
    alignas(CACHE_LINE) std::atomic<uint32_t> server_open{1};
    std::atomic<uint32_t> client_open{0};
    // 1 once a client has opened the pipe; the server's connect sleeps on it.
    std::atomic<uint32_t> connected{0};
    uint32_t to_client_capacity = MAX_BUFFER;
    uint32_t to_server_capacity = MAX_BUFFER;
    bool fence_free = fence_free_movers();
    std::string name;
};

namespace {

std::mutex registry_mutex;
std::map<std::string, std::weak_ptr<PipeState>>& registry() {
    static std::map<std::string, std::weak_ptr<PipeState>> pipes;
    return pipes;
}

// One end's view of a pipe: what it writes and reads, who sleeps, and whether
// the other end is there.
struct EndView {
    EndBlock& mine;
    const EndBlock& theirs;
    EndSleepers& my_sleepers;
    EndSleepers& their_sleepers;
    WaitTally& my_tally;
    uint32_t out_capacity;
    const std::atomic<uint32_t>& peer_open;
    bool fence_free;
};

EndView view_of(PipeState& s, bool server) {
    if (server) {
        return {s.server_end,   s.client_end,         s.server_sleepers, s.client_sleepers,
                s.server_tally, s.to_client_capacity, s.client_open,     s.fence_free};
    }
    return {s.client_end,   s.server_end,         s.client_sleepers, s.server_sleepers,
            s.client_tally, s.to_server_capacity, s.server_open,     s.fence_free};
}

bool is_open(const std::atomic<uint32_t>& flag) {
    return flag.load(std::memory_order_acquire) != 0;
}

// Copies n bytes into the ring from index `at` on, wrapping at its end.
void copy_in(char* ring, uint32_t at, const char* from, uint32_t n) {
    if (n <= RING_SIZE - at) {
        std::memcpy(ring + at, from, n);
        return;
    }
    const uint32_t first = RING_SIZE - at;
    std::memcpy(ring + at, from, first);
    std::memcpy(ring, from + first, n - first);
}

// Copies n bytes out of the ring from index `at` on, wrapping at its end.
void copy_out(const char* ring, uint32_t at, char* to, uint32_t n) {
    if (n <= RING_SIZE - at) {
        std::memcpy(to, ring + at, n);
        return;
    }
    const uint32_t first = RING_SIZE - at;
    std::memcpy(to, ring + at, first);
    std::memcpy(to + first, ring, n - first);
}

// Waits until the ring toward the other end has room past `head`, or the other
// end is gone; returns how far the other end has read. Out of line, so that the
// spin's state does not weigh on the path that does not wait.
[[gnu::noinline]] uint64_t wait_for_room(const EndView& end, uint64_t head) {
    uint64_t taken = 0;
    wait_until(end.mine, end.theirs, end.my_sleepers.writer, end.my_tally, end.fence_free, [&] {
        taken = end.theirs.taken.load(std::memory_order_seq_cst);
        return head - taken < end.out_capacity || !is_open(end.peer_open);
    });
    return taken;
}

// Waits until the other end has written past `taken`, or is gone; returns how
// far it has written. Out of line, as wait_for_room.
[[gnu::noinline]] uint64_t wait_for_bytes(const EndView& end, uint64_t taken) {
    wait_until(end.mine, end.theirs, end.my_sleepers.reader, end.my_tally, end.fence_free, [&] {
        return end.theirs.written.load(std::memory_order_seq_cst) != taken ||
               !is_open(end.peer_open);
    });
    // The other end's last bytes come before its close: look once more.
    return end.theirs.written.load(std::memory_order_acquire);
}

long pipe_write(const EndView& end, const char* data, size_t length) {
    uint64_t head = end.mine.written.load(std::memory_order_relaxed);
    uint64_t taken = end.theirs.taken.load(std::memory_order_acquire);
    size_t done = 0;
    while (done < length) {
        if (!is_open(end.peer_open)) return -1;
        const uint32_t used = static_cast<uint32_t>(head - taken);
        if (used == end.out_capacity) {
            taken = wait_for_room(end, head);
            continue;
        }
        // An empty ring starts again at its first byte: a short message then
        // sits in the cache line that also carries its position.
        if (used == 0) end.mine.base.store(head, std::memory_order_relaxed);
        const uint64_t base = end.mine.base.load(std::memory_order_relaxed);
        const uint32_t n =
            static_cast<uint32_t>(std::min<size_t>(end.out_capacity - used, length - done));
        copy_in(end.mine.ring, static_cast<uint32_t>(head - base) & INDEX_MASK, data + done, n);
        head += n;
        move_position(end.mine.written, head, end.their_sleepers.reader, end.fence_free);
        done += n;
    }
    return static_cast<long>(done);
}

long pipe_read(const EndView& end, char* buffer, size_t capacity) {
    const uint64_t taken = end.mine.taken.load(std::memory_order_relaxed);
    uint64_t written = end.theirs.written.load(std::memory_order_acquire);
    if (written == taken) {
        written = wait_for_bytes(end, taken);
        if (written == taken) return -1;
    }
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(written - taken, capacity));
    const uint64_t base = end.theirs.base.load(std::memory_order_relaxed);
    copy_out(end.theirs.ring, static_cast<uint32_t>(taken - base) & INDEX_MASK, buffer, n);
    move_position(end.mine.taken, taken + n, end.their_sleepers.writer, end.fence_free);
    return static_cast<long>(n);
}

// Wakes every thread that sleeps on the pipe, so that it sees an end closed.
void wake_everyone(PipeState& s) {
    for (EndSleepers* sleepers : {&s.server_sleepers, &s.client_sleepers}) {
        wake_for_close(sleepers->reader);
        wake_for_close(sleepers->writer);
    }
    wake_all(s.connected);
}

}  // namespace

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

PipeWaitCounts PipeHandle::wait_counts() const {
    if (!state_) return {};
    const WaitTally& tally = server_ ? state_->server_tally : state_->client_tally;
    return {tally.long_spins.load(std::memory_order_relaxed),
            tally.sleeps.load(std::memory_order_relaxed)};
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
        std::lock_guard<std::mutex> lock(registry_mutex);
        auto it = registry().find(s.name);
        if (it != registry().end() && it->second.lock() == state_) registry().erase(it);
    } else {
        s.client_open.store(0, std::memory_order_seq_cst);
    }
    wake_everyone(s);
    state_.reset();
}

PipeHandle create_thread_pipe(const char* name, size_t to_client_size, size_t to_server_size) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    auto& pipes = registry();
    auto it = pipes.find(name);
    if (it != pipes.end() && !it->second.expired()) return {};
    auto state = std::make_shared<PipeState>();
    state->name = name;
    state->to_client_capacity =
        static_cast<uint32_t>(std::clamp<size_t>(to_client_size, 1, MAX_BUFFER));
    state->to_server_capacity =
        static_cast<uint32_t>(std::clamp<size_t>(to_server_size, 1, MAX_BUFFER));
    pipes[name] = state;
    return PipeHandle(state, true);
}

PipeHandle open_thread_pipe(const char* name) {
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
